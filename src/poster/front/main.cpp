#include <iostream>
#include <string>
#include <vector>

#include "poster/front/poster_run.h"

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  return veldc::poster::RunPoster(words, std::cout);
}
