#pragma once

// What the program frees, the C library keeps for its next allocations; a command whose jobs
// each build large tables of their own would stand each job's peak on top of what the jobs
// before it left free.
namespace ts2 {

// Gives the memory that is free, and not within a page still in use, back to the system, where
// the C library can (GNU C's, which otherwise keeps it).
void GiveBackFreeMemory();

}  // namespace ts2
