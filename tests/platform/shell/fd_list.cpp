// A stand-in for a program the suite starts (a PDF viewer, the evaluation
// program, a browser): writes "pid <its pid>" and then the descriptors it was
// started with, one "<number> <target>" a line (standard channels left out),
// to the file named by T6_FD_LIST_OUT (or its first argument), then stays
// until it is killed, as a viewer stays open.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const char* env = std::getenv("T6_FD_LIST_OUT");
    const std::string out = env && *env ? env : (argc > 1 ? argv[1] : "");
    if (out.empty())
        return 2;
    std::string lines = "pid " + std::to_string(getpid()) + "\n";
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return 1;
    const int own = dirfd(dir);
    while (const dirent* e = readdir(dir)) {
        const int fd = std::atoi(e->d_name);
        if (e->d_name[0] < '0' || e->d_name[0] > '9' || fd <= 2 || fd == own)
            continue;
        char target[4096] = {};
        const ssize_t n = readlink(("/proc/self/fd/" + std::string(e->d_name)).c_str(), target, sizeof target - 1);
        lines += std::string(e->d_name) + " " + (n > 0 ? std::string(target, size_t(n)) : std::string("?")) + "\n";
    }
    closedir(dir);
    const std::string tmp = out + ".part";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return 1;
    std::fwrite(lines.data(), 1, lines.size(), f);
    std::fclose(f);
    if (std::rename(tmp.c_str(), out.c_str()) != 0)
        return 1;
    for (;;)
        pause();
}
