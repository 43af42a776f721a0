// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/quizconvert/PlainText.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/CyrillicCodePage.h"
#include "platform/TextBytes.h"
#include "platform/TextEncoding.h"
#include "tools/quizcheck/CheckEncoding.h"

namespace {

struct TEntity {
  const char* Name;
  const char* Text;
};
// The named entities an editor writes into questions; a no-break space is a space.
constexpr TEntity kEntities[] = {
    {"amp", "&"},    {"lt", "<"},     {"gt", ">"},     {"quot", "\""},  {"apos", "'"},
    {"nbsp", " "},   {"laquo", "«"},  {"raquo", "»"},  {"mdash", "—"},  {"ndash", "–"},
    {"hellip", "…"}, {"copy", "©"},   {"reg", "®"},    {"deg", "°"},    {"plusmn", "±"},
    {"times", "×"},  {"divide", "÷"}, {"minus", "−"},  {"le", "≤"},     {"ge", "≥"},
    {"ne", "≠"},     {"sup2", "²"},   {"sup3", "³"},   {"frac12", "½"}, {"middot", "·"},
    {"bull", "•"},   {"lsquo", "‘"},  {"rsquo", "’"},  {"ldquo", "“"},  {"rdquo", "”"},
    {"sbquo", "‚"},  {"bdquo", "„"},  {"euro", "€"},   {"trade", "™"},  {"shy", ""},
    {"sect", "§"},   {"para", "¶"},   {"micro", "µ"},  {"infin", "∞"},  {"asymp", "≈"},
    {"larr", "←"},   {"rarr", "→"},   {"uarr", "↑"},   {"darr", "↓"},   {"harr", "↔"},
    {"alpha", "α"},  {"beta", "β"},   {"gamma", "γ"},  {"delta", "δ"},  {"pi", "π"},
    {"sigma", "σ"},  {"omega", "ω"},  {"lambda", "λ"}, {"mu", "μ"},     {"Delta", "Δ"},
    {"Omega", "Ω"},  {"radic", "√"},  {"sum", "∑"},    {"prime", "′"},  {"Prime", "″"},
    {"zwnj", ""},    {"zwj", ""},     {"thinsp", " "}, {"ensp", " "},   {"emsp", " "},
};

// Tags whose content is never shown text.
constexpr std::string_view kHiddenContent[] = {"script", "style", "head", "title"};
// Tags that bring a picture, a sound, a video or an embedded object.
constexpr std::string_view kMediaTags[] = {"img",    "audio", "video",  "object",  "embed",
                                           "iframe", "svg",   "canvas", "picture", "source"};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

void AppendCode(char32_t c, std::string* out) {
  // Through Qt's own UTF-8 encoder: a code point out of range becomes U+FFFD.
  if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  out->append(QString::fromUcs4(&c, 1).toStdString());
}

// The entity at text[i] ('&'), decoded into out: its length, or 0 when there is none.
size_t DecodeEntity(std::string_view text, size_t i, std::string* out) {
  const size_t semicolon = text.find(';', i + 1);
  if (semicolon == std::string_view::npos || semicolon - i > 12) return 0;
  const std::string_view name = text.substr(i + 1, semicolon - i - 1);
  if (name.size() >= 2 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return 0;
    char32_t code = 0;
    for (const char c : digits) {
      int digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (hex && c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (hex && c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return 0;
      }
      code = std::min<char32_t>(code * (hex ? 16 : 10) + static_cast<char32_t>(digit), 0x110000);
    }
    if (code == 0xA0) code = ' ';
    AppendCode(code, out);
    return semicolon - i + 1;
  }
  for (const TEntity& entity : kEntities) {
    if (name == entity.Name) {
      out->append(entity.Text);
      return semicolon - i + 1;
    }
  }
  return 0;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The extensions of files a link may bring: sound, video, pictures, documents.
constexpr std::string_view kFileExtensions[] = {
    "mp3",  "wav",  "ogg", "oga",  "m4a", "aac",  "flac", "wma",  "mid",  "midi", "mp4", "m4v",
    "webm", "ogv",  "avi", "mov",  "wmv", "mkv",  "flv",  "mpg",  "mpeg", "3gp",  "swf", "pdf",
    "doc",  "docx", "xls", "xlsx", "ppt", "pptx", "odt",  "ods",  "odp",  "rtf",  "zip", "rar",
    "7z",   "png",  "jpg", "jpeg", "gif", "bmp",  "svg",  "webp", "ggb"};
// Where Moodle keeps the files of a question.
constexpr std::string_view kMoodleFilePlaces[] = {"@@PLUGINFILE@@", "pluginfile.php",
                                                  "draftfile.php"};
// Tags that break the line leave a space; an inline one (b, i, sub) nothing.
constexpr std::string_view kBreaking[] = {"br", "p",  "div",        "li",  "ul", "ol", "tr",
                                          "td", "th", "table",      "h1",  "h2", "h3", "h4",
                                          "h5", "h6", "blockquote", "pre", "hr", "dd", "dt"};

template <size_t N>
bool OneOf(std::string_view name, const std::string_view (&names)[N]) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// Whether a link's target is a file (a sound, a video, a document) rather than a page.
bool IsFileLink(std::string_view target) {
  for (const std::string_view place : kMoodleFilePlaces) {
    if (target.find(place) != std::string_view::npos) return true;
  }
  target = target.substr(0, target.find_first_of("?#"));
  const size_t dot = target.rfind('.');
  const size_t slash = target.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return false;
  }
  return OneOf(Lower(target.substr(dot + 1)), kFileExtensions);
}

// The value of an attribute in a tag's text ("<a href='x'>"), quoted or not.
std::string_view AttributeValue(std::string_view tag, std::string_view name) {
  const std::string lower = Lower(tag);
  for (size_t at = lower.find(name); at != std::string::npos; at = lower.find(name, at + 1)) {
    size_t i = at + name.size();
    if (at == 0 || !IsBlank(lower[at - 1])) continue;
    while (i < tag.size() && IsBlank(tag[i])) ++i;
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && IsBlank(tag[i])) ++i;
    if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
      const size_t close = tag.find(tag[i], i + 1);
      return tag.substr(i + 1, (close == std::string_view::npos ? tag.size() : close) - i - 1);
    }
    const size_t end = tag.find_first_of(" \t\n\r>", i);
    return tag.substr(i, (end == std::string_view::npos ? tag.size() : end) - i);
  }
  return {};
}

// A tag at html[i] ('<'): its name in small letters, whether it closes, and where it
// ends (just past its '>').
struct TTag {
  std::string Name;
  bool Closing = false;
  size_t End = 0;
};

std::optional<TTag> TagAt(std::string_view html, size_t i) {
  if (i + 1 >= html.size() ||
      !(IsLetter(html[i + 1]) || html[i + 1] == '/' || html[i + 1] == '!')) {
    return std::nullopt;
  }
  const size_t end = html.find('>', i);
  // Not a tag after all: "a <b" with nothing to close it.
  if (end == std::string_view::npos) return std::nullopt;
  TTag tag;
  tag.Closing = html[i + 1] == '/';
  size_t nameEnd = i + 1 + (tag.Closing ? 1 : 0);
  const size_t nameStart = nameEnd;
  while (nameEnd < end &&
         (IsLetter(html[nameEnd]) || (html[nameEnd] >= '0' && html[nameEnd] <= '9'))) {
    ++nameEnd;
  }
  tag.Name = Lower(html.substr(nameStart, nameEnd - nameStart));
  tag.End = end + 1;
  return tag;
}

// Where the content of an element that starts at `from` ends: at its closing tag, or at
// the end of the text when it is never closed.
size_t ContentEnd(std::string_view html, size_t from, std::string_view name) {
  const size_t close = Lower(html.substr(from)).find("</" + std::string(name));
  return close == std::string::npos ? html.size() : from + close;
}

// Takes the tag at html[i] off: what it brings into losses, a space where it breaks a
// line. Returns where the text goes on.
size_t SkipTag(std::string_view html, size_t i, const TTag& tag, std::string* out,
               TTextLosses* losses) {
  const bool link = tag.Name == "a" && !tag.Closing &&
                    IsFileLink(AttributeValue(html.substr(i, tag.End - i), "href"));
  if (OneOf(tag.Name, kMediaTags) || link) {
    if (losses) losses->Media = true;
    if (tag.Name == "svg" && !tag.Closing) return ContentEnd(html, tag.End, "svg");
    return tag.End;
  }
  if (!tag.Closing && OneOf(tag.Name, kHiddenContent)) return ContentEnd(html, tag.End, tag.Name);
  if (OneOf(tag.Name, kBreaking)) out->push_back(' ');
  return tag.End;
}

// HTML as text with white space kept: tags off, entities decoded.
std::string StripHtml(std::string_view html, TTextLosses* losses) {
  std::string out;
  out.reserve(html.size());
  size_t i = 0;
  while (i < html.size()) {
    if (html[i] == '&') {
      if (const size_t length = DecodeEntity(html, i, &out); length != 0) {
        i += length;
        continue;
      }
    } else if (html[i] == '<' && html.substr(i).starts_with("<!--")) {
      const size_t end = html.find("-->", i + 4);
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    } else if (html[i] == '<') {
      if (const std::optional<TTag> tag = TagAt(html, i)) {
        i = SkipTag(html, i, *tag, &out, losses);
        continue;
      }
    }
    out.push_back(html[i++]);
  }
  return out;
}

bool IsMarkdownBoundary(std::string_view text, size_t i) {
  if (i >= text.size()) return true;
  const char c = text[i];
  return IsBlank(c) || std::strchr(".,;:!?)(\"'", c) != nullptr;
}

// Past the marks at the start of a Markdown line (headings, quotes, a list's mark).
size_t SkipLineMarks(std::string_view md, size_t i) {
  while (i < md.size() && (md[i] == ' ' || md[i] == '\t')) ++i;
  size_t marks = i;
  while (marks < md.size() && (md[marks] == '#' || md[marks] == '>')) ++marks;
  if (marks == i && marks + 1 < md.size() &&
      (md[marks] == '-' || md[marks] == '*' || md[marks] == '+') && md[marks + 1] == ' ') {
    ++marks;
  }
  return marks;
}

// A link "[text](target)" or a picture "![alt](target)" at md[i]: a link's text kept,
// a picture or a link to a file named. Returns where the text goes on, 0 when there
// is none.
size_t ReadMarkdownLink(std::string_view md, size_t i, std::string* out, TTextLosses* losses) {
  const bool picture = md[i] == '!';
  const size_t open = picture ? i + 1 : i;
  if (open >= md.size() || md[open] != '[') return 0;
  const size_t close = md.find(']', open);
  if (close == std::string_view::npos || close + 1 >= md.size() || md[close + 1] != '(') return 0;
  const size_t paren = md.find(')', close);
  if (paren == std::string_view::npos) return 0;
  const std::string_view target = Trimmed(md.substr(close + 2, paren - close - 2));
  if ((picture || IsFileLink(target)) && losses) losses->Media = true;
  if (!picture) out->append(md.substr(open + 1, close - open - 1));
  return paren + 1;
}

// How many emphasis marks stand at md[i] ("**", "__", or a lone '*' or '_' that
// opens or closes a word); 0 when the character is text.
size_t EmphasisAt(std::string_view md, size_t i) {
  const char c = md[i];
  if (c != '*' && c != '_') return 0;
  if (i + 1 < md.size() && md[i + 1] == c) return 2;
  const bool opens = (i == 0 || IsMarkdownBoundary(md, i - 1)) && !IsMarkdownBoundary(md, i + 1);
  const bool closes = i > 0 && !IsMarkdownBoundary(md, i - 1) && IsMarkdownBoundary(md, i + 1);
  return opens || closes ? 1 : 0;
}

// Markdown as text: images named, links as their text, emphasis and code marks off,
// headings, quotes and list marks at the start of lines off, backslash escapes undone.
std::string StripMarkdown(std::string_view md, TTextLosses* losses) {
  std::string out;
  out.reserve(md.size());
  size_t i = SkipLineMarks(md, 0);
  while (i < md.size()) {
    const char c = md[i];
    if (c == '\n') {
      out.push_back(c);
      i = SkipLineMarks(md, i + 1);
    } else if (c == '\\' && i + 1 < md.size() && std::strchr("\\`*_{}[]()#+-.!>", md[i + 1])) {
      out.push_back(md[i + 1]);
      i += 2;
    } else if (const size_t link = c == '!' || c == '[' ? ReadMarkdownLink(md, i, &out, losses) : 0;
               link != 0) {
      i = link;
    } else if (c == '`') {
      ++i;
    } else if (const size_t marks = EmphasisAt(md, i); marks != 0) {
      i += marks;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

}  // namespace

TInputText DecodeInput(std::string_view bytes) {
  if (const char* wide = WideEncodingName(bytes)) {
    QStringConverter::Encoding encoding = QStringConverter::Utf16LE;
    if (std::strcmp(wide, "UTF-16 BE") == 0) encoding = QStringConverter::Utf16BE;
    if (std::strcmp(wide, "UTF-32 LE") == 0) encoding = QStringConverter::Utf32LE;
    if (std::strcmp(wide, "UTF-32 BE") == 0) encoding = QStringConverter::Utf32BE;
    QStringDecoder decoder(encoding, QStringConverter::Flag::Default);
    const QString text =
        decoder(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return {text.toStdString(), wide};
  }
  const TTextEncoding encoding = DetectTextEncoding(bytes);
  if (bytes.starts_with(kUtf8ByteOrderMark)) bytes.remove_prefix(kUtf8ByteOrderMark.size());
  if (encoding == TTextEncoding::Cp1251) {
    const TCodePage page = GuessCodePage(bytes);
    return {DecodeCodePage(bytes, page), CodePageName(page)};
  }
  return {DecodeText(bytes, encoding), EncodingName(encoding)};
}

std::string_view Trimmed(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  size_t end = text.size();
  while (end > start && IsBlank(text[end - 1])) --end;
  return text.substr(start, end - start);
}

std::string PlainText(std::string_view text, TTextFormat format, TTextLosses* losses) {
  std::string stripped;
  if (format == TTextFormat::Html) {
    stripped = StripHtml(text, losses);
  } else if (format == TTextFormat::Markdown) {
    stripped = StripHtml(StripMarkdown(text, losses), losses);
  } else {
    stripped.assign(text);
  }
  const bool collapse = format != TTextFormat::Plain;
  std::string out;
  out.reserve(stripped.size());
  const std::string_view body = Trimmed(stripped);
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    const bool lineBreak = c == '\n' || c == '\r';
    if (lineBreak || (collapse && IsBlank(c))) {
      // A run of white space: one space (in plain text only when it breaks a line).
      size_t end = i;
      bool breaks = false;
      while (end < body.size() && IsBlank(body[end]))
        breaks |= body[end] == '\n' || body[end] == '\r', ++end;
      if (collapse || breaks) {
        while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
        out.push_back(' ');
        i = end - 1;
        continue;
      }
    }
    if (c == '\t') {
      out.push_back(' ');
    } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
      out.push_back(c);
    }
  }
  // A byte-order mark inside a text (files pasted together) is invisible, and at the
  // start of a bank the reader would take it for the file's own.
  for (size_t mark = out.find(kUtf8ByteOrderMark); mark != std::string::npos;
       mark = out.find(kUtf8ByteOrderMark, mark)) {
    out.erase(mark, kUtf8ByteOrderMark.size());
  }
  // A text of controls alone, or one whose control characters stood at its ends.
  return std::string(Trimmed(out));
}

int TLineCounter::LineAt(size_t offset) {
  offset = std::min(offset, text_.size());
  if (offset > at_) {
    line_ +=
        static_cast<int>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(at_),
                                    text_.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
    at_ = offset;
  }
  return line_;
}
