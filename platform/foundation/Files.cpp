/*
 * Wraps POSIX file calls so that failures come back as a false or empty result, with an optional
 * Error carrying the path and usually the errno. Writing goes through a temporary file that is
 * flushed and then renamed, and failed steps before the rename remove that file. Reading collects
 * blocks up to a caller's limit.
 */
#include "Files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fnd {

namespace {

void Fail(Error* error, long code, const std::string& message, const std::string& path, int err)
{
    if (!error) return;
    *error = Error{FileError::kDomain, code, message + ": " + std::strerror(err), {{"path", path}, {"errno", err}}};
}

// The folder part of a path: "a/b" gives "a", "/b" gives "/", and a bare "b" gives the current
// folder.
std::string ParentOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool Files::writeAtomically(const std::string& path, std::string_view data, Error* error, mode_t mode)
{
    // It has to be in the same folder, since rename() cannot cross file systems. mkostemp()
    // replaces the X characters in place.
    std::string temporary = path + ".tmp-XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        Fail(error, FileError::kWriteFailed, "cannot create a temporary file", path, errno);
        return false;
    }
    auto abandon = [&](const char* what) {
        // Saved first, because close() and unlink() may overwrite errno.
        const int err = errno;
        close(fd);
        unlink(temporary.c_str());
        Fail(error, FileError::kWriteFailed, what, path, err);
        return false;
    };
    // mkostemp() creates the file for its owner alone. fchmod() is not subject to the umask, so
    // the file gets exactly mode.
    if (fchmod(fd, mode) != 0) return abandon("cannot set permissions");
    size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon("cannot write");
        }
        // write() may accept fewer bytes than asked, so the loop goes on from where it stopped.
        written += static_cast<size_t>(n);
    }
    // Must come before the rename; otherwise a crash could leave the new name on contents that
    // never reached the disk.
    if (fsync(fd) != 0) return abandon("cannot flush");
    // abandon() is not used from here on, since it would close the descriptor a second time.
    if (close(fd) != 0) {
        const int err = errno;
        unlink(temporary.c_str());
        Fail(error, FileError::kWriteFailed, "cannot close", path, err);
        return false;
    }
    // If path is a symbolic link, the link itself is replaced and its target stays as it was.
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        const int err = errno;
        unlink(temporary.c_str());
        Fail(error, FileError::kWriteFailed, "cannot replace", path, err);
        return false;
    }
    // Make the rename itself durable.
    const int dir = open(ParentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure here is not reported: the new contents are already in place under path.
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

std::optional<std::string> Files::read(const std::string& path, size_t maxBytes, Error* error)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        Fail(error, err == ENOENT ? FileError::kNotFound : FileError::kReadFailed, "cannot open", path, err);
        return std::nullopt;
    }
    std::string contents;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            close(fd);
            Fail(error, FileError::kReadFailed, "cannot read", path, err);
            return std::nullopt;
        }
        if (n == 0) break;
        // Checked before appending, so contents never exceeds maxBytes. A file of exactly maxBytes
        // is accepted. Counting the bytes read, not a size asked for beforehand, also covers a
        // file that grows during the read.
        if (contents.size() + static_cast<size_t>(n) > maxBytes) {
            close(fd);
            if (error)
                *error = Error{FileError::kDomain,
                               FileError::kTooLarge,
                               "file larger than " + std::to_string(maxBytes) + " bytes",
                               {{"path", path}}};
            return std::nullopt;
        }
        contents.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return contents;
}

std::optional<double> Files::modificationDate(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return static_cast<double>(info.st_mtim.tv_sec) + info.st_mtim.tv_nsec * 1e-9;
}

}  // namespace fnd
