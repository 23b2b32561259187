// Maps the file named by its argument, reads every page of it, says "ready" on standard
// output, then waits until its standard input closes.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size == 0) {
        return 3;
    }
    const auto size = static_cast<size_t>(st.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        return 4;
    }
    const long page = sysconf(_SC_PAGESIZE);
    volatile unsigned char sum = 0;
    for (size_t at = 0; at < size; at += static_cast<size_t>(page)) {
        sum = static_cast<unsigned char>(sum + static_cast<const unsigned char*>(map)[at]);
    }
    if (write(STDOUT_FILENO, "ready\n", 6) != 6) {
        return 5;
    }
    char byte;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return sum == 0 ? 0 : 0;
}
