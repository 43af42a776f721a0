// SPDX-License-Identifier: GPL-3.0-or-later
// Moodle XML, the parts read here:
//
//   <quiz>
//     <question type="category"> ... </question>          one bank: ignored
//     <question type="multichoice">
//       <questiontext format="html|moodle_auto_format|plain_text|markdown">
//         <text>...</text> <file .../>*
//       </questiontext>
//       <single>true</single>          the fractions tell the right answer either way
//       <answer fraction="100" format="..."><text>...</text> <feedback>...</feedback></answer>*
//     </question>
//     <question type="truefalse"> ... answers "true" and "false" ... </question>
//   </quiz>
//
// Texts may be CDATA; HTML and Markdown become plain text. <file>, <image> and
// <image_base64> bring pictures or media, which are not carried, and so do links to
// files in the texts. A true/false question's answers are "true" and "false" in any
// letter case. Every other type is
// named and left out. The XML reader is Qt's: the file's declared encoding, no
// external entities, a bounded expansion of internal ones.
#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <map>
#include <string>
#include <vector>

#include "tools/quizconvert/PlainText.h"
#include "tools/quizconvert/Readers.h"

namespace {

const std::map<std::string, std::string>& TypeNames() {
  static const std::map<std::string, std::string> names = {
      {"description", "описание (не вопрос)"},
      {"essay", "эссе (ответ своими словами)"},
      {"matching", "на соответствие"},
      {"randomsamatch", "случайный вопрос на соответствие"},
      {"numerical", "числовой ответ"},
      {"calculated", "вычисляемый"},
      {"calculatedsimple", "простой вычисляемый"},
      {"calculatedmulti", "вычисляемый с выбором"},
      {"shortanswer", "с кратким ответом"},
      {"multianswer", "с вложенными ответами (Cloze)"},
      {"ddwtos", "перетаскивание в текст"},
      {"gapselect", "выбор пропущенных слов"},
      {"ddimageortext", "перетаскивание на изображение"},
      {"ddmarker", "перетаскивание маркеров"},
      {"ordering", "на упорядочивание"},
  };
  return names;
}

TTextFormat FormatOf(const QXmlStreamReader& xml) {
  const QStringView format = xml.attributes().value(QStringLiteral("format"));
  if (format == QStringLiteral("plain_text")) return TTextFormat::Plain;
  if (format == QStringLiteral("markdown")) return TTextFormat::Markdown;
  return TTextFormat::Html;
}

int LineOf(const QXmlStreamReader& xml) { return static_cast<int>(xml.lineNumber()); }

// Reads the questions of one file. Owns nothing but its reader.
class TMoodleXmlReader {
 public:
  TMoodleXmlReader(std::string_view bytes, TConversion* conversion)
      : xml_(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()))),
        conversion_(conversion) {}

  void Read() {
    bool quiz = false;
    while (!xml_.atEnd()) {
      xml_.readNext();
      if (!xml_.isStartElement()) continue;
      if (xml_.name() == QStringLiteral("quiz")) {
        quiz = true;
      } else if (xml_.name() == QStringLiteral("question")) {
        ReadQuestion();
      }
    }
    if (xml_.hasError() && xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
      conversion_->Report(LineOf(xml_), TLevel::Error,
                          "файл Moodle XML испорчен (" + xml_.errorString().toStdString() +
                              "): дальше он не прочитан");
    } else if (xml_.hasError()) {
      conversion_->Report(LineOf(xml_), TLevel::Error,
                          "файл Moodle XML обрывается: дальше он не прочитан");
    } else if (!quiz) {
      conversion_->Report(1, TLevel::Error, "в файле нет элемента <quiz>: это не Moodle XML");
    }
  }

 private:
  // The text of a <text> element inside the one now open, as plain text; media of the
  // element (<file>, <image>) are counted.
  std::string ReadTextHolder(TTextFormat format, int line) {
    std::string text;
    while (xml_.readNextStartElement()) {
      const QStringView name = xml_.name();
      if (name == QStringLiteral("text")) {
        TTextLosses losses;
        text = PlainText(xml_.readElementText(QXmlStreamReader::IncludeChildElements).toStdString(),
                         format, &losses);
        if (losses.Media) mediaLines_.push_back(line);
      } else {
        if (name == QStringLiteral("file")) mediaLines_.push_back(LineOf(xml_));
        xml_.skipCurrentElement();
      }
    }
    return text;
  }

  void ReadQuestion() {
    const int line = LineOf(xml_);
    const std::string type =
        xml_.attributes().value(QStringLiteral("type")).toString().toStdString();
    TSourceQuestion question;
    question.Line = line;
    mediaLines_.clear();
    while (xml_.readNextStartElement()) {
      const QStringView name = xml_.name();
      if (name == QStringLiteral("questiontext")) {
        question.Text = ReadTextHolder(FormatOf(xml_), LineOf(xml_));
      } else if (name == QStringLiteral("answer")) {
        TSourceAnswer answer;
        answer.Line = LineOf(xml_);
        answer.Weight = xml_.attributes().value(QStringLiteral("fraction")).toDouble();
        answer.Text = ReadTextHolder(FormatOf(xml_), answer.Line);
        question.Answers.push_back(std::move(answer));
      } else if (name == QStringLiteral("image") || name == QStringLiteral("image_base64")) {
        mediaLines_.push_back(LineOf(xml_));
        xml_.skipCurrentElement();
      } else {
        xml_.skipCurrentElement();
      }
    }
    if (xml_.hasError()) return;
    if (type == "category") return;
    if (type == "truefalse") {
      // Moodle writes "true" and "false"; other tools and hands "True", "FALSE".
      for (TSourceAnswer& answer : question.Answers) {
        const QString word = QString::fromStdString(answer.Text).toLower();
        if (word == QStringLiteral("true")) answer.Text = "Верно";
        if (word == QStringLiteral("false")) answer.Text = "Неверно";
      }
    } else if (type != "multichoice") {
      const auto known = TypeNames().find(type);
      const std::string kind = known != TypeNames().end() ? known->second : type;
      conversion_->Lose(line, question.Text,
                        "вопрос типа «" + kind +
                            "» — в тесте только выбор одного ответа из "
                            "нескольких; вопрос не перенесён");
      return;
    }
    // Once a question, at the first: the question goes on without them.
    if (!mediaLines_.empty()) {
      conversion_->Lose(mediaLines_.front(), question.Text, kMediaNotCarried);
    }
    conversion_->Add(std::move(question));
  }

  QXmlStreamReader xml_;
  TConversion* conversion_;
  std::vector<int> mediaLines_;
};

}  // namespace

void ReadMoodleXml(std::string_view bytes, TConversion* conversion) {
  TMoodleXmlReader(bytes, conversion).Read();
}
