// quizrun: conducts a test from "tests.dat" in the current directory.
#include "runner/ui/MainApp.h"

int main(int argc, char** argv) {
  TMainApp application("Zorvan", argc, argv);
  return application.Run();
}
