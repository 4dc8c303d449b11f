/*
 * Maps a whole regular file read-only with mmap, and close unmaps it. open first closes the
 * previous mapping. An empty file succeeds with data null and size 0, since mmap refuses a zero
 * length.
 */
#include "MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace polyglade
{
bool MappedFile::open(const std::string& path)
{
    close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        return false;
    }
    if (info.st_size == 0)
    {
        ::close(fd);
        return true;
    }
    void* mapped = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED)
        return false;
    // Lookups jump around: read-ahead would only fill memory with pages nobody asked for.
    madvise(mapped, static_cast<size_t>(info.st_size), MADV_RANDOM);
    data = static_cast<const char*>(mapped);
    size = static_cast<size_t>(info.st_size);
    return true;
}

void MappedFile::close()
{
    if (data != nullptr)
        munmap(const_cast<char*>(data), size);
    data = nullptr;
    size = 0;
}
}
