/*
 * Runs the dos start-up before the engine, whose result becomes the exit status.
 */
#include "dos/program.h"
#include "make/engine/make_main.h"

int main(int argc, char** argv) {
  dos::start_program();
  return engine::make_main(argc, argv);
}
