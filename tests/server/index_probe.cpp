// Serves each document of a JSON array (standard input) as the page's index.html through the
// page server and writes the served "/" pages as a JSON array: the page-side test checks them
// with a real HTML parser.
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell/server/page_server.hpp"

int main() {
  const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  nlohmann::json served = nlohmann::json::array();
  for (const auto& document : nlohmann::json::parse(input)) {
    const std::string text = document.get<std::string>();
    const shell::server::PageFile files[] = {
        {"index.html", reinterpret_cast<const unsigned char*>(text.data()), text.size()}};
    const shell::server::PageServer server(files, "", "");
    served.push_back(std::string(server.Handle({"GET", "/", {}}).Body()));
  }
  std::cout << served.dump();
  return 0;
}
