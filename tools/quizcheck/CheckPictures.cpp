// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/quizcheck/CheckPictures.h"

#include <QImage>
#include <QRect>
#include <map>
#include <optional>
#include <string>

#include "platform/BmpPicture.h"
#include "platform/FileLookup.h"
#include "kit/screen/ScreenLayout.h"
#include "kit/screen/ScreenTable.h"

namespace {

// Loads the runner's pictures from one kit directory and turns what the author should know about
// them into findings. Check drives the work in a fixed order: the background first, because slots
// and marks are compared with its size, then the four slots, the three marks and the about
// picture. Load gives a size or nothing, and a comparison is skipped when a size it needs is
// absent, so a picture that fails gets its own finding and no follow-on ones. The background's and
// the passive slots' sizes go back in TKitScreen.
constexpr char kStartFails[] = "программа тестирования не запустится и сообщит о сбое ";
constexpr char kAboutFails[] =
    "окно «О программе» не откроется, программа тестирования сообщит о сбое ";
constexpr char kAboutFailsEnd[] = " и закроется";
constexpr char kOtherCase[] =
    " (другой регистр букв): здесь это работает, но на целевой машине проверьте имя";

// The window is as large as the background: larger than a common screen, it does not fit.
constexpr QSize kScreen(1920, 1080);
// Above this a picture alone takes more memory than a kit should.
constexpr qint64 kMaxPixels = 16'000'000;
constexpr qint64 kBytesPerPixel = 4;  // pictures are kept as 32-bit colour

std::string SizeText(QSize size) {
  return std::to_string(size.width()) + "×" + std::to_string(size.height());
}

// Checks the pictures of one kit directory: loads each once, as the runner would, and
// compares the sizes of those that loaded. Owns nothing but the names the pictures
// were found under.
class TPictureChecker {
 public:
  // Keeps a reference to the directory and the caller's findings pointer, so both must outlive the
  // checker.
  TPictureChecker(const std::filesystem::path& directory, std::vector<TFinding>* findings)
      : directory_(directory), findings_(findings) {}

  // Meant for one pass: each call would load the pictures again and append their findings again.
  // Both pictures of a pair are loaded before either is compared, so findings about the two can
  // alternate.
  TKitScreen Check() {
    TKitScreen screen;
    const std::optional<QSize> background = Load(kBackgroundFile);
    screen.Window = background;
    if (background) CheckButtons(*background);
    for (int k = 0; k < 4; ++k) {
      const QPoint at = SlotCorner(k);
      const std::optional<QSize> passive = Load(kSlotFiles[k][0]);
      // Only the passive size is kept for the slot: the active picture is shown at that size,
      // whatever its own.
      screen.Slots[k] = passive;
      const std::optional<QSize> active = Load(kSlotFiles[k][1]);
      CheckInside(kSlotFiles[k][0], at, passive, background);
      CheckInside(kSlotFiles[k][1], at, active, background);
      if (passive && active && *passive != *active) {
        Add(kSlotFiles[k][1], TLevel::Warning,
            "размер " + SizeText(*active) + " не совпадает с размером пассивной картинки " +
                kSlotFiles[k][0] + " " + SizeText(*passive) +
                ": программа тестирования покажет её в размере пассивной, обрезав или "
                "дополнив");
      }
    }
    // Each mark has a picture and a mask for the same point, so both are held against the
    // background, then against each other.
    for (int m = 0; m < 3; ++m) {
      const QPoint at(kMarkLeft, kMarkTops[m]);
      const std::optional<QSize> image = Load(kMarkFiles[m][0]);
      const std::optional<QSize> mask = Load(kMarkFiles[m][1]);
      CheckInside(kMarkFiles[m][0], at, image, background);
      CheckInside(kMarkFiles[m][1], at, mask, background);
      if (image && mask && *image != *mask) {
        Add(kMarkFiles[m][1], TLevel::Warning,
            "размер маски " + SizeText(*mask) + " не совпадает с размером знака " +
                kMarkFiles[m][0] + " " + SizeText(*image) +
                ": на экране итогов знак будет нарисован с искажениями");
      }
    }
    // Loaded for its findings alone; it has no place on the background to compare, so the size is
    // dropped.
    Load(kAboutFile);
    return screen;
  }

 private:
  void Add(const std::string& file, TLevel level, std::string text) {
    findings_->push_back({file, 1, level, std::move(text)});
  }

  // A bad about picture matters only when its window is opened, while any other stops the runner
  // at its start. The string_view makes this a comparison of the names' characters, not of
  // pointers.
  std::string Consequence(const char* name, unsigned failure) const {
    const std::string number = std::to_string(failure);
    return std::string_view(name) == kAboutFile ? kAboutFails + number + kAboutFailsEnd
                                                : kStartFails + number;
  }

  // The picture's size when it loads; a finding when it does not.
  std::optional<QSize> Load(const char* name) {
    // A name found in another case is still loaded, so one picture can get that warning and then a
    // loading error as well. A missing one is reported with kFailureNotBmp.
    const TLookup found = FindKitFile(directory_, name);
    if (found.Match == TLookupMatch::None) {
      Add(name, TLevel::Error, "картинка не найдена — " + Consequence(name, kFailureNotBmp));
      return std::nullopt;
    }
    // From here findings name the file as it is on disk, which may differ in case from the name
    // searched for.
    const std::string file = KitFileName(directory_, found.Path);
    if (found.Match == TLookupMatch::OtherCase) {
      Add(file, TLevel::Warning,
          "картинка найдена только под именем «" + file + "», а программа ищет «" + name + "»" +
              kOtherCase);
    }
    // The loader gets the kit's own limits on pixels and side, so an oversized picture ends as a
    // failure here and never reaches CheckLarge. A Failure of 0 means it loaded.
    const TPictureResult picture =
        LoadPicture(found.Path, {kKitPictureMaxPixels, kKitPictureMaxSide});
    if (picture.Failure != 0) {
      Add(file, TLevel::Error,
          "картинка не загрузится (" + picture.Reason + ") — " +
              Consequence(name, picture.Failure));
      return std::nullopt;
    }
    // Recorded only after a successful load. CheckInside and CheckButtons look names up here only
    // when they have a size, so the entry exists; otherwise operator[] would add an empty name.
    files_[name] = file;
    CheckLarge(name, file, picture.Image.size());
    return picture.Image.size();
  }

  void CheckLarge(const char* name, const std::string& file, QSize size) {
    // Widened before multiplying, so the product is not computed in int, which large sides could
    // overflow.
    const qint64 pixels = qint64{size.width()} * size.height();
    std::string why;
    // One side over is enough: 1920×1080 passes, 1921×600 does not. Other pictures are judged by
    // their pixel count alone.
    if (std::string_view(name) == kBackgroundFile &&
        (size.width() > kScreen.width() || size.height() > kScreen.height())) {
      why = "фон " + SizeText(size) + " больше экрана " + SizeText(kScreen) +
            ": программа тестирования откроет окно такого же размера, и оно не поместится на "
            "экране";
    }
    if (pixels > kMaxPixels) {
      // Both reasons share one finding. A 5000×4000 background exceeds the screen and has
      // 20,000,000 pixels; at 4 bytes each, divided by 1,000,000, the text says 80 МБ.
      why += (why.empty() ? "картинка " + SizeText(size) + " больше" : ", и картинка больше") +
             std::string(" 16 мегапикселей: программа тестирования держит её в памяти целиком (") +
             std::to_string(pixels * kBytesPerPixel / 1'000'000) +
             " МБ), а несколько таких картинок займут гигабайты";
    }
    if (why.empty()) return;
    Add(file, TLevel::Warning, why + "; уменьшите картинку");
  }

  void CheckButtons(QSize background) {
    std::string small;
    // A background exactly as wide as kButtonsRight and as high as kButtonsBottom is enough; if
    // both sides fall short, one finding names both.
    if (background.width() < kButtonsRight) {
      small = "ширина меньше " + std::to_string(kButtonsRight) + " точек";
    }
    if (background.height() < kButtonsBottom) {
      small += (small.empty() ? "" : " и ") + std::string("высота меньше ") +
               std::to_string(kButtonsBottom) + " точек";
    }
    if (small.empty()) return;
    Add(files_[kBackgroundFile], TLevel::Warning,
        "фон " + SizeText(background) + ": " + small +
            " — кнопки вверху окна будут обрезаны, а какие-то могут пропасть совсем");
  }

  void CheckInside(const char* name, QPoint at, const std::optional<QSize>& size,
                   const std::optional<QSize>& background) {
    if (!size || !background) return;
    // The whole picture must lie within the background, and touching its edge is allowed: on
    // 800×600, a 300×200 picture fits at (500, 400) but not at (501, 400).
    if (QRect(QPoint(0, 0), *background).contains(QRect(at, *size))) return;
    Add(files_[name], TLevel::Warning,
        "картинка " + SizeText(*size) + " в точке (" + std::to_string(at.x()) + ", " +
            std::to_string(at.y()) + ") выходит за фон " + SizeText(*background) +
            ": её часть не будет видна");
  }

  const std::filesystem::path& directory_;
  std::vector<TFinding>* findings_;
  std::map<std::string, std::string> files_;  // picture name -> file as found
};

}  // namespace

TKitScreen CheckPictures(const std::filesystem::path& directory, std::vector<TFinding>* findings) {
  return TPictureChecker(directory, findings).Check();
}
