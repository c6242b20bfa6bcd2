// The floor under one change of the catalogue: an atomic rewrite of a file
// of the same size, in the same folder, as a careful program makes it (the
// bytes read, written to a new file, flushed to the disk, renamed over the
// old one and the rename flushed), timed in-process.
//
//   bench_rewrite FILE
//
// Prints the milliseconds. FILE is left with the bytes it had.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, const char *p, size_t n)
{
    while (n > 0) {
        const ssize_t done = write(fd, p, n);
        if (done <= 0)
            return false;
        p += done;
        n -= size_t(done);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_rewrite FILE\n");
        return 2;
    }
    const std::string file = argv[1];
    const std::string folder = file.substr(0, file.rfind('/') + 1);
    const std::string temp = file + ".rewrite";

    const auto start = std::chrono::steady_clock::now();
    const int in = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st { };
    if (in < 0 || fstat(in, &st) != 0)
        return 1;
    std::vector<char> bytes(size_t(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = read(in, bytes.data() + got, bytes.size() - got);
        if (n <= 0)
            return 1;
        got += size_t(n);
    }
    close(in);
    const int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || !writeAll(out, bytes.data(), bytes.size()) || fsync(out) != 0 || close(out) != 0)
        return 1;
    if (rename(temp.c_str(), file.c_str()) != 0)
        return 1;
    const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    const double ms
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
    std::printf("%.1f\n", ms);
    return 0;
}
