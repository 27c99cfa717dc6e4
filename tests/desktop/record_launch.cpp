// Stands in for the desktop's opener (xdg-open) in a test: writes the
// arguments it was given, one a line, to the file named by
// SONARIUM_LAUNCH_RECORD.

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    const char* record = std::getenv("SONARIUM_LAUNCH_RECORD");
    if (!record)
        return 1;
    std::FILE* f = std::fopen(record, "w");
    if (!f)
        return 1;
    for (int i = 1; i < argc; ++i)
        std::fprintf(f, "%s\n", argv[i]);
    std::fclose(f);
    return 0;
}
