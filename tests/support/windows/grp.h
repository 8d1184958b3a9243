// Stand-in for the POSIX header (see posix_stand_ins.h).
#pragma once
