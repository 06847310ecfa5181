// One process-wide instance of T, made on first use and kept until the process ends. It is never
// destroyed at exit: the GL objects it may hold belong to a context that is gone by then.
#pragma once

template <class T>
class TSingleton {
public:
    static T& Instance()
    {
        static T* instance = new T;
        return *instance;
    }

protected:
    TSingleton() = default;
    ~TSingleton() = default;
    TSingleton(const TSingleton&) = delete;
    TSingleton& operator=(const TSingleton&) = delete;
};
