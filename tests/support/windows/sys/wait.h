// Stand-in for the POSIX header (see ../posix_stand_ins.h).
#pragma once

#define WIFEXITED(status) true
#define WEXITSTATUS(status) (status)
#define WIFSIGNALED(status) false
#define WTERMSIG(status) 0
