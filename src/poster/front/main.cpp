/*
 * Answers an information request with status 0; otherwise RunPoster gets the words after the
 * program name and decides the exit status.
 */
#include <string>
#include <vector>

#include "poster/front/poster_info.h"
#include "poster/front/poster_run.h"
#include "shared/console_text.h"

int main(int argc, char** argv) {
  if (veldc::shared::AnswerInfoRequest(argc, argv, veldc::poster::kPosterInfo)) return 0;
  std::vector<std::string> words(argv + 1, argv + argc);
  veldc::shared::ConsoleOut console;
  return veldc::poster::RunPoster(words, console.stream());
}
