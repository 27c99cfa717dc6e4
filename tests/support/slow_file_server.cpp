// A file system of one regular file whose reads stop answering, as a file on
// a network share does when its server goes away:
//
//   slow_file_server MOUNT_DIR NAME SOURCE ANSWERED [ANSWERED_AT_END]
//
// mounts MOUNT_DIR, holding only NAME: the bytes of SOURCE, of which the
// first ANSWERED, and the last ANSWERED_AT_END, are read at once; a read of
// anything between them never returns. The server runs until it is killed; the kernel then fails the
// reads still waiting, and the mount is left for the caller to detach.
#define FUSE_USE_VERSION 31

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fuse.h>
#include <unistd.h>

namespace {

const char* name;
char* bytes;
off_t size;
off_t answered;
off_t tail;  // where the answered end begins

int is_file(const char* path) { return path[0] == '/' && strcmp(path + 1, name) == 0; }

int get_attributes(const char* path, struct stat* st, struct fuse_file_info*)
{
    memset(st, 0, sizeof *st);
    if (strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (!is_file(path))
        return -ENOENT;
    st->st_mode = S_IFREG | 0444;
    st->st_nlink = 1;
    st->st_size = size;
    return 0;
}

int read_folder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, struct fuse_file_info*,
                fuse_readdir_flags)
{
    if (strcmp(path, "/") != 0)
        return -ENOENT;
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, name, nullptr, 0, fuse_fill_dir_flags{});
    return 0;
}

int open_file(const char* path, struct fuse_file_info* fi)
{
    if (!is_file(path))
        return -ENOENT;
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EACCES;
    // Every read comes here: nothing is answered from the page cache.
    fi->direct_io = 1;
    return 0;
}

int read_file(const char* path, char* buffer, size_t wanted, off_t offset, struct fuse_file_info*)
{
    if (!is_file(path))
        return -ENOENT;
    if (offset >= size)
        return 0;
    off_t end = offset + static_cast<off_t>(wanted);
    if (end > size)
        end = size;
    if (offset >= answered && offset < tail)
        for (;;)
            pause();
    if (offset < answered && end > answered)
        end = answered;
    memcpy(buffer, bytes + offset, static_cast<size_t>(end - offset));
    return static_cast<int>(end - offset);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6) {
        fprintf(stderr, "uso: %s CARPETA NOMBRE ORIGEN BYTES_RESPONDIDOS [BYTES_RESPONDIDOS_AL_FINAL]\n", argv[0]);
        return 2;
    }
    name = argv[2];
    answered = static_cast<off_t>(strtoll(argv[4], nullptr, 10));
    FILE* source = fopen(argv[3], "rb");
    if (!source || fseeko(source, 0, SEEK_END) != 0 || (size = ftello(source)) < 0 || fseeko(source, 0, SEEK_SET) != 0) {
        perror(argv[3]);
        return 1;
    }
    bytes = static_cast<char*>(malloc(size > 0 ? static_cast<size_t>(size) : 1));
    if (!bytes || fread(bytes, 1, static_cast<size_t>(size), source) != static_cast<size_t>(size)) {
        perror(argv[3]);
        return 1;
    }
    fclose(source);
    const off_t atEnd = argc == 6 ? static_cast<off_t>(strtoll(argv[5], nullptr, 10)) : 0;
    tail = atEnd > 0 && atEnd < size ? size - atEnd : size;

    fuse_operations operations{};
    operations.getattr = get_attributes;
    operations.open = open_file;
    operations.read = read_file;
    operations.readdir = read_folder;
    char foreground[] = "-f", option[] = "-o", options[] = "ro,fsname=archivo-lento,max_threads=8";
    char* fuse_argv[] = {argv[0], foreground, option, options, argv[1], nullptr};
    return fuse_main(5, fuse_argv, &operations, nullptr);
}
