// The settings readers over any text: key files, menu files and the stored
// menu blob, settings sections, colouring rules, type settings in the
// clipboard form. Nothing may crash or hang.

#include "settings/colorrules.h"
#include "settings/commands_env.h"
#include "settings/keymap.h"
#include "settings/menu.h"
#include "settings/stgfile.h"

#include <cstdint>

// One input drives one settings reader: the first byte modulo 6 picks it, and the remaining bytes
// are its data, decoded to text first except for the menu blob, which is parsed raw. Results are
// dropped, so only the reading itself is exercised.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A static initialiser runs once per process, so the handlers are in place before the first
    // reader runs and stay for later inputs.
    static const bool quiet = [] {
        setSettingsMessageHandler([](const QString &) {});
        setSettingsQuestionHandler([](const QString &) { return SettingsAnswer::No; });
        return true;
    }();
    (void)quiet;
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QString text = decodeTextAutoCode(bytes);
    switch (data[0] % 6) {
    case 0: {
        // The top bit is a flag independent of the case: 0x84 is 132, and 132 % 6 = 0, so it lands
        // here with the flag set.
        CKeyMapSet keys;
        keys.readKeyFileText(text, data[0] & 0x80);
        keys.keySettingsSectionsText();
        break;
    }
    case 1: {
        CUserMenu menu;
        if (menu.readMenuFileText(text))
            menu.menuFileText();
        break;
    }
    case 2:
        CUserMenu::parseBlob(bytes, data[0] & 0x80);
        break;
    case 3: {
        const QMap<QString, QString> section = readSettingsSectionFromText(text);
        for (auto it = section.begin(); it != section.end(); ++it)
            unescapeSettingText(it.value());
        break;
    }
    case 4: {
        // Dividing by 6 first keeps the rule kind independent of the case: bytes 4, 10 and 16 all
        // come here and give kinds 0, 1 and 2.
        auto rule = makeStgItem(data[0] / 6 % 3, text);
        if (rule) {
            int length = 0;
            bool bold = false;
            const char16_t *t = reinterpret_cast<const char16_t *>(text.utf16());
            // Other rule kinds give a null cast and are only constructed.
            if (auto *h = dynamic_cast<CStgHighlight *>(rule.get()))
                h->matchAt(t, t + text.size(), t, 1, length, bold, 0);
        }
        break;
    }
    default: {
        CUserMenu menu;
        menu.readSettingsSectionText(text);
        break;
    }
    }
    return 0;
}
