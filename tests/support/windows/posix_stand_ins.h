// Stand-ins for the POSIX calls that the tests make and Windows lacks, so
// that every test builds for Windows too; the build gives this header to
// every test source there (see ../CMakeLists.txt).  What Windows can do
// (make a directory, a pipe, a hard link, set a variable) is done; the rest (symbolic links,
// named pipes, processes and signals, users, limits) fails with ENOSYS, and
// the tests that need it skip on Windows (SKIP_ON_WINDOWS) before they get
// there.
#pragma once

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

using uid_t = int;
using gid_t = int;

#define SIGHUP 1
#define SIGKILL 9
#define SIGPIPE 13
#define SIGXFSZ 25
#define S_ISLNK(mode) false
#define O_NONBLOCK 0
#define O_CLOEXEC 0
#define F_GETFL 3
#define F_SETFL 4

// Makes the directory; Windows has no permission bits to give it.
int mkdir(const char* path, unsigned mode);
int pipe(int ends[2]);  // in binary mode
int setenv(const char* name, const char* value, int overwrite);
int unsetenv(const char* name);
int lstat(const char* path, struct stat* st);  // as stat: no links here
int link(const char* target, const char* path);  // a hard link

int symlink(const char* target, const char* path);
int mkfifo(const char* path, unsigned mode);
int fcntl(int fd, int command, ...);
const char* strsignal(int signal_number);
int fork();
int kill(int pid, int signal_number);
int waitpid(int pid, int* status, int options);
uid_t geteuid();
uid_t getuid();
int setuid(uid_t uid);
int setgid(gid_t gid);
int setgroups(int count, const gid_t* groups);
int chown(const char* path, uid_t owner, gid_t group);
