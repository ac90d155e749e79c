// AskFilePassword: the menufile security dialog shown while a protected
// menu file is loaded.
#include "menufile/security_dialog.h"

#include "core/display_text.h"
#include "core/idle_timeout.h"
#include "core/machine.h"
#include "core/screen_layers.h"
#include "core/store.h"
#include "core/text.h"
#include "menufile/input_field.h"
#include "screen/screen_layout.h"

namespace quendril {

namespace {

// The box stands in rows 17 to 24. A terminal with fewer than 24 rows has no
// such rows (positions below the screen land on its last row and garble the
// box), so there the whole box moves up to end on the bottom row.
int BoxShift() { return gSettings.rows < 24 ? gSettings.rows - 24 : 0; }

void WriteAt(int row, int column, const DisplayText& text) {
  Console& console = TheConsole();
  console.MoveCursor(row + BoxShift(), column);
  console.Write(text);
}

DisplayText FrameRow(unsigned char left, unsigned char fill, unsigned char right) {
  return DisplayText::FromCp437(Repeat(left, 1) + Repeat(fill, 58) + Repeat(right, 1));
}

void DrawSecurityBox() {
  TheConsole().Locate(17 + BoxShift(), 10, false);
  const BoxGlyphs& box = kPanelBox;
  TheConsole().Write(FrameRow(box.topLeft, box.horizontal, box.topRight));
  WriteAt(18, 10, FrameRow(box.vertical, ' ', box.vertical));
  WriteAt(19, 10, FrameRow(box.vertical, ' ', box.vertical));
  WriteAt(20, 10, FrameRow(box.teeLeft, box.horizontal, box.teeRight));
  for (int row = 21; row <= 23; ++row) WriteAt(row, 10, FrameRow(box.vertical, ' ', box.vertical));
  WriteAt(24, 10, FrameRow(box.bottomLeft, box.horizontal, box.bottomRight));

  WriteAt(18, 11, DisplayText::FromCp437(Repeat(174, 9) + " Quendrilvantage v2.2 Menufile Security " + Repeat(175, 9)));
  const DisplayText name = NameToDisplay(gStore.files[static_cast<size_t>(gStore.currentFile)].name);
  WriteAt(19, 12, "Menufile:  " + name.LastColumns(45));
  WriteAt(21, 19, "This Menufile is protected by a password!");
  WriteAt(22, 12, "Please enter the correct password or press \x11\xC4\xD9 to skip.");
}

}  // namespace

bool AskFilePassword(const DisplayText& password) {
  Console& console = TheConsole();
  const TextEncoding encoding = gStore.files[static_cast<size_t>(gStore.currentFile)].encoding;
  // After a resize the box comes back alone on the screen, where it goes at
  // that size, with its prompt or its message.
  bool invalid = false;
  const ScreenLayer box([&console, &invalid] {
    console.Clear();
    DrawSecurityBox();
    if (invalid) {
      console.Locate(23 + BoxShift(), 24, true);
      console.Write("Invalid Password!  <Press a key>");
    } else {
      WriteAt(23, 24, " Password:  ");
    }
  });
  DrawSecurityBox();
  for (;;) {
    invalid = false;
    WriteAt(23, 24, " Password:  ");
    const DisplayText typed =
        EditField("", [] { return 23 + BoxShift(); }, 36, 20, encoding == TextEncoding::kUtf8);
    WriteAt(23, 11, DisplayText::FromCp437(Repeat(' ', 58)));
    if (PasswordMatches(typed, password, encoding)) {
      WriteAt(23, 28, "Password Accepted!  ");
      console.Flush();
      return true;
    }
    if (typed.empty()) {
      WriteAt(23, 33, "Skipping!  ");
      console.Flush();
      return false;
    }
    invalid = true;
    console.Locate(23 + BoxShift(), 24, true);
    console.Bell();
    console.Write("Invalid Password!  <Press a key>");
    console.Flush();
    WaitForKey(console);
  }
}

}  // namespace quendril
