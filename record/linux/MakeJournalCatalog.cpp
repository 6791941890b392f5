// Writes the journal's message catalog of ovgauge's records from its
// template: each section's "-- NAME" line, NAME a kind of result, becomes
// "-- " and the kind's MESSAGE_ID from ServiceRecord.h, so that the IDs are
// written in one place only. Every kind must have exactly one section.
//
//   ovg_make_journal_catalog TEMPLATE CATALOG
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "record/ServiceRecord.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ovg_make_journal_catalog TEMPLATE CATALOG\n");
    return 2;
  }
  // The kinds are numbered from 0 and Interrupted is the last.
  std::map<std::string, ovg::ResultKind> kinds;
  for (int k = 0; k <= static_cast<int>(ovg::ResultKind::Interrupted); ++k) {
    const auto kind = static_cast<ovg::ResultKind>(k);
    kinds.emplace(ovg::ResultKindName(kind), kind);
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "ovg_make_journal_catalog: cannot read %s\n", argv[1]);
    return 1;
  }
  std::ostringstream out;
  std::map<std::string, int> seen;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.starts_with("-- ")) {
      const std::string name = line.substr(3);
      const auto kind = kinds.find(name);
      if (kind == kinds.end()) {
        std::fprintf(stderr, "%s:%d: \"%s\" is no kind of result\n", argv[1], number, name.c_str());
        return 1;
      }
      if (seen[name]++ > 0) {
        std::fprintf(stderr, "%s:%d: a second section for \"%s\"\n", argv[1], number, name.c_str());
        return 1;
      }
      line = "-- " + std::string(ovg::record::MessageId(kind->second));
    }
    out << line << '\n';
  }
  for (const auto& [name, kind] : kinds) {
    if (seen[name] == 0) {
      std::fprintf(stderr, "%s: no section for \"%s\"\n", argv[1], name.c_str());
      return 1;
    }
  }
  std::ofstream catalog(argv[2], std::ios::binary);
  catalog << out.str();
  if (!catalog.flush()) {
    std::fprintf(stderr, "ovg_make_journal_catalog: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
