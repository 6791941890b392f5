/*
 * Formats record fields as JSON string literals, CSV fields and lines, spreadsheet-guarded text,
 * and counts the terminal columns text takes. RecordCsvLine guards each field with
 * SpreadsheetText, then joins them with CsvLine, which quotes each field through CsvField;
 * FromSpreadsheetText removes that guard when a field is read back. JsonString uses Utf8Length to
 * copy well-formed multi-byte UTF-8 unescaped. DisplayWidth decodes lead bytes by the same rule
 * and sums the Wide and Combining widths. The functions keep no state between calls.
 */
#include "record/TextFields.h"

#include <cstdio>
#include <string_view>

namespace ovg::record {

namespace {

// The length of the UTF-8 sequence at text[at], 0 when none begins there.
std::size_t Utf8Length(const std::string& text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4. A
  // continuation byte or 0xF8 and above gives 0. For example, 0xC3 >> 5 is 6, so its length is 2.
  const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, so they count as no sequence. So
  // does a sequence cut short by the end of the text.
  if (length == 0 || at + length > text.size() || (length == 2 && lead < 0xC2)) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c >= 0x80) {
          // UTF-8 text (a bench's name, a journal's field) stays as it is;
          // a byte that is none is Latin-1 (see base/Text.h): the code point.
          if (const std::size_t length = Utf8Length(text, i); length > 1) {
            out.append(text, i, length);
            // Moves to the sequence's last byte; the loop's ++i then steps past it.
            i += length - 1;
            break;
          }
        }
        if (c < 0x20 || c >= 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string CsvField(const std::string& text) {
  // Text with none of these characters is returned bare, so an empty field stays empty.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    // Each quote is doubled, so a"b is written as "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += CsvField(fields[i]);
  }
  return line;
}

std::string SpreadsheetText(const std::string& text) {
  // A leading ' is guarded too, so "=1" becomes "'=1" and "'x" becomes "''x".
  if (!text.empty() && std::string_view("=+-@\t\r'").find(text.front()) != std::string_view::npos) return "'" + text;
  return text;
}

std::string FromSpreadsheetText(std::string text) {
  // The ' is dropped only when the next character is one SpreadsheetText guards: "''x" gives "'x",
  // while "'abc" stays as it is.
  if (text.size() > 1 && text.front() == '\'' &&
      std::string_view("=+-@\t\r'").find(text[1]) != std::string_view::npos) {
    text.erase(0, 1);
  }
  return text;
}

std::string RecordCsvLine(const std::vector<std::string>& fields) {
  std::vector<std::string> guarded;
  guarded.reserve(fields.size());
  for (const auto& field : fields) guarded.push_back(SpreadsheetText(field));
  return CsvLine(guarded);
}

namespace {

bool Wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
         (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

bool Combining(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) || c == 0x200B || c == 0x200D;
}

}  // namespace

std::size_t DisplayWidth(const std::string& text) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    char32_t c = 0;
    bool valid = length > 0 && i + length <= text.size();
    if (valid) {
      // The mask keeps the lead's payload bits: 0x1F for 2 bytes, 0x0F for 3, 0x07 for 4. For
      // example, E4 B8 AD decodes to 0x4E2D, which counts as wide.
      c = length == 1 ? lead : lead & (0x7F >> length);
      for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
          valid = false;
          break;
        }
        c = (c << 6) | (next & 0x3F);
      }
    }
    if (!valid) {
      // An undecodable byte takes one column. Only that byte is skipped, so the bytes after it are
      // decoded afresh.
      ++width;
      ++i;
      continue;
    }
    i += length;
    width += Combining(c) ? 0 : Wide(c) ? 2 : 1;
  }
  return width;
}

}  // namespace ovg::record
