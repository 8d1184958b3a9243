// Stand-in for the POSIX header (see ../posix_stand_ins.h).
#pragma once

using rlim_t = unsigned long long;
struct rlimit {
  rlim_t rlim_cur;
  rlim_t rlim_max;
};
#define RLIMIT_NOFILE 7
#define RLIMIT_STACK 3
#define RLIM_INFINITY (~0ULL)
int getrlimit(int resource, rlimit* limit);
int setrlimit(int resource, const rlimit* limit);
