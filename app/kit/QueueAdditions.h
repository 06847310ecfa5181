// A list used as a queue: enqueue appends, dequeue takes the first element (nothing from an
// empty list, which stays empty).
#pragma once

#include <deque>
#include <optional>

namespace kit {

template <typename T>
void enqueue(std::deque<T>& queue, T value)
{
    queue.push_back(std::move(value));
}

template <typename T>
std::optional<T> dequeue(std::deque<T>& queue)
{
    if (queue.empty()) return std::nullopt;
    T first = std::move(queue.front());
    queue.pop_front();
    return first;
}

}  // namespace kit
