/*
 * Lets the user edit the print settings of a document type or of one document, in a dialog that
 * works on a plain copy of them. runPrintSettings loads the copy from the engine's type settings,
 * has OnInitDialog carry it into the controls, and stores it back only after the dialog is
 * accepted, so cancelling changes nothing. DoDataExchange moves the values both ways, except for
 * the two font faces, which OnInitDialog and accept handle themselves. The copy must be loaded
 * before OnInitDialog runs. The apply choice decides whether the type's settings are changed and
 * saved or a private copy for the document takes the changes.
 */
#include "views/ui/printsettingsdlg.h"

#include "engine/engineedit.h"
#include "engine/engineside.h"
#include "settings/typesettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

// hasPrivateSettings and applyTo are not set here: the first comes from the caller and the second
// from OnInitDialog.
void SPrintSettingsValues::load(const CTypeSettings &ts)
{
    // Any nonzero value counts as 1, so the result is always the id of one of the two orientation
    // buttons.
    orientation = ts.enums[TE::printOri] != 0 ? 1 : 0;
    columns = ts.bools[TB::print2Column] ? 1 : 0;
    // Capped at the last of the three size buttons: a stored 5 becomes 2, the characters per line.
    sizeChoice = std::min(2, int(ts.enums[TE::printSpecify]));
    fontSize = ts.ints[TI::printFontSize];
    lineCount = ts.ints[TI::printLineCount];
    charCount = ts.ints[TI::printCharCount];
    topMargin = ts.ints[TI::printTopMargin];
    headerLines = ts.ints[TI::printHdrLines];
    bottomMargin = ts.ints[TI::printBtmMargin];
    footerLines = ts.ints[TI::printFtrLines];
    lineSpace = ts.ints[TI::printLineSpace];
    leftMargin = ts.ints[TI::printLeftMargin];
    centerGap = ts.ints[TI::printCenterGap];
    rightMargin = ts.ints[TI::printRightMargin];
    header = ts.strings[TS::printHeader];
    footer = ts.strings[TS::printFooter];
    japaneseFace = ts.strings[TS::printJFontFace];
    englishFace = ts.strings[TS::printEFontFace];
    lineNumber = ts.bools[TB::printLineNumber];
    lgcNumber = ts.bools[TB::printLgcNumber];
    layout = ts.bools[TB::printLayout];
    newPage = ts.bools[TB::printNewLine];
    colour = ts.bools[TB::printColor];
    ansiFont = ts.bools[TB::printUseANSIFont];
    dankanLine = ts.bools[TB::printDankanLine];
    connectKeisen = ts.bools[TB::printConnectKeisen];
    fillBg = ts.bools[TB::printFillBg];
    matchedBg = ts.bools[TB::printMatchedBG];
    // Used for the window title only; store() does not write the name back.
    typeName = ts.name;
}

// Writes back what load() read apart from the type name, into whichever settings object the caller
// chose; saving is left to the caller.
void SPrintSettingsValues::store(CTypeSettings &ts) const
{
    // A button group without a checked button reports -1. The range test keeps the old setting
    // then, where the cast to uint8_t would have stored 255.
    if (orientation == 0 || orientation == 1)
        ts.enums[TE::printOri] = uint8_t(orientation);
    ts.bools[TB::print2Column] = columns == 1;
    // The same guard as for the orientation: only the ids 0 to 2 are stored.
    if (sizeChoice >= 0 && sizeChoice <= 2)
        ts.enums[TE::printSpecify] = uint8_t(sizeChoice);
    ts.ints[TI::printFontSize] = fontSize;
    ts.ints[TI::printLineCount] = lineCount;
    ts.ints[TI::printCharCount] = charCount;
    ts.ints[TI::printTopMargin] = topMargin;
    ts.ints[TI::printHdrLines] = headerLines;
    ts.ints[TI::printBtmMargin] = bottomMargin;
    ts.ints[TI::printFtrLines] = footerLines;
    ts.ints[TI::printLineSpace] = lineSpace;
    ts.ints[TI::printLeftMargin] = leftMargin;
    ts.ints[TI::printCenterGap] = centerGap;
    ts.ints[TI::printRightMargin] = rightMargin;
    ts.strings[TS::printHeader] = header;
    ts.strings[TS::printFooter] = footer;
    ts.strings[TS::printJFontFace] = japaneseFace;
    ts.strings[TS::printEFontFace] = englishFace;
    ts.bools[TB::printLineNumber] = lineNumber;
    ts.bools[TB::printLgcNumber] = lgcNumber;
    ts.bools[TB::printLayout] = layout;
    // newPage belongs to the entry printNewLine, here and in load(); the two names differ but must
    // stay paired.
    ts.bools[TB::printNewLine] = newPage;
    ts.bools[TB::printColor] = colour;
    ts.bools[TB::printUseANSIFont] = ansiFont;
    ts.bools[TB::printDankanLine] = dankanLine;
    ts.bools[TB::printConnectKeisen] = connectKeisen;
    ts.bools[TB::printFillBg] = fillBg;
    ts.bools[TB::printMatchedBG] = matchedBg;
}

namespace {

// QSpinBox clamps what it is given: a stored header line count of 0 shows as 2, the lower limit of
// that box, and is stored as 2 on OK. The box has no parent until a layout takes it in.
QSpinBox *spin(int lower, int upper, const QString &suffix = QString())
{
    auto *s = new QSpinBox;
    s->setRange(lower, upper);
    if (!suffix.isEmpty())
        s->setSuffix(suffix);
    return s;
}

// Fixed-pitch faces with Japanese glyphs, or fixed-pitch faces of any
// script for the English list.
QStringList fixedFaces(bool japanese)
{
    QStringList out;
    const QStringList families =
        japanese ? QFontDatabase::families(QFontDatabase::Japanese) : QFontDatabase::families();
    for (const QString &f : families) {
        // Windows lists vertical-writing variants of its East Asian fonts under names that begin
        // with @; they are left out.
        if (f.startsWith(u'@'))
            continue;
        // A family with "Mono" in its name is taken even when the font database does not report it
        // as fixed pitch.
        const bool fixed = QFontDatabase::isFixedPitch(f) || f.contains(QLatin1String("Mono"));
        if (!fixed)
            continue;
        // The Japanese list was already narrowed by writing system when it was fetched; the
        // English one is checked for Latin here.
        if (!japanese && !QFontDatabase::writingSystems(f).contains(QFontDatabase::Latin))
            continue;
        out << f;
    }
    return out;
}

// token is what goes into the header or footer, text is the menu entry. In a menu "&&" shows one
// ampersand instead of marking a shortcut letter, and what follows the tab is set in a column of
// its own.
struct STokenItem {
    const char16_t *token;
    const char16_t *text;
    bool separatorBefore;
};
// The menu shows the entries in this order. The last three, which set the alignment, come after a
// separator.
const STokenItem kTokenItems[] = {
    {u"&f", u"&&f\tファイル名", false},
    {u"&F", u"&&F\tフルパス", false},
    {u"&u", u"&&u\tファイル更新日付（yy/mm/dd）", false},
    {u"&U", u"&&U\tファイル更新日付（yyyy/mm/dd）", false},
    {u"&v", u"&&v\tファイル更新時刻（HH:MM:SS）", false},
    {u"&d", u"&&d\t印刷日付（yy/mm/dd）", false},
    {u"&D", u"&&D\t印刷日付（yyyy/mm/dd）", false},
    {u"&t", u"&&t\t印刷時刻（HH:MM:SS）", false},
    {u"&p", u"&&p\tページ番号", false},
    {u"&P", u"&&P\t総ペーシ数", false},
    {u"&l", u"&&l\t左寄せ", true},
    {u"&c", u"&&c\t中央", false},
    {u"&r", u"&&r\t右寄せ", false},
};

}  // namespace

// Only builds and connects the controls. The values are not loaded yet at this point; OnInitDialog
// fills them in. The layouts give the widgets their parent, so the dialog deletes them.
CPrintSettingsDlg::CPrintSettingsDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("印刷設定"));
    auto *top = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    top->addLayout(row);

    // Orientation and columns.
    auto *left = new QVBoxLayout;
    row->addLayout(left);
    auto *oriBox = new QGroupBox(QStringLiteral("用紙の向き"));
    auto *oriLayout = new QHBoxLayout(oriBox);
    m_orientation = new QButtonGroup(this);
    auto *portrait = new QRadioButton(QStringLiteral("縦(&V)"));
    auto *landscape = new QRadioButton(QStringLiteral("横(&Y)"));
    // The button ids are the values kept in the settings: DoDataExchange finds a button by its
    // value and reads the value back as the checked id. The column and size groups work the same
    // way.
    m_orientation->addButton(portrait, 0);
    m_orientation->addButton(landscape, 1);
    oriLayout->addWidget(portrait);
    oriLayout->addWidget(landscape);
    left->addWidget(oriBox);
    auto *colBox = new QGroupBox(QStringLiteral("段組"));
    auto *colLayout = new QHBoxLayout(colBox);
    m_columns = new QButtonGroup(this);
    auto *one = new QRadioButton(QStringLiteral("&1段"));
    auto *two = new QRadioButton(QStringLiteral("&2段"));
    m_columns->addButton(one, 0);
    m_columns->addButton(two, 1);
    colLayout->addWidget(one);
    colLayout->addWidget(two);
    left->addWidget(colBox);

    // What fixes the size of the type.
    auto *sizeBox = new QGroupBox;
    auto *sizeGrid = new QGridLayout(sizeBox);
    m_size = new QButtonGroup(this);
    const QString sizeTexts[3] = {
        QStringLiteral("ﾌｫﾝﾄｻｲｽﾞ(&Z)："), QStringLiteral("行数(&L)："), QStringLiteral("１行文字数(&C)：")};
    m_fontSize = spin(1, 255, QStringLiteral(" pt"));
    m_lineCount = spin(10, 200);
    m_charCount = spin(10, 200);
    // Must keep the order of sizeTexts, as the index is at once the grid row, the button id and
    // the sizeChoice that updateSizeControls tests.
    QSpinBox *sizeSpins[3] = {m_fontSize, m_lineCount, m_charCount};
    for (int i = 0; i < 3; ++i) {
        auto *b = new QRadioButton(sizeTexts[i]);
        m_size->addButton(b, i);
        sizeGrid->addWidget(b, i, 0);
        sizeGrid->addWidget(sizeSpins[i], i, 1);
    }
    // idClicked comes from the user's clicks and not from setChecked(), which is why OnInitDialog
    // has to call updateSizeControls itself.
    connect(m_size, &QButtonGroup::idClicked, this, [this](int) {
        DoDataExchange(true);
        updateSizeControls();
    });
    left->addWidget(sizeBox);

    // Margins in lines and characters.
    auto *marginBox = new QGroupBox;
    auto *grid = new QGridLayout(marginBox);
    m_top = spin(0, 64);
    m_headerLines = spin(2, 64);
    m_bottom = spin(0, 64);
    m_footerLines = spin(2, 64);
    m_lineSpace = spin(0, 255, QStringLiteral(" %"));
    m_left = spin(0, 64);
    m_gap = spin(0, 64);
    m_right = spin(0, 64);
    // The order of this table fixes the places in the grid and the tab order of nothing else; each
    // text becomes the label of the box beside it.
    const std::pair<const char16_t *, QSpinBox *> margins[] = {
        {u"上余白行数(&T)：", m_top},
        {u"ﾍｯﾀﾞ行数(&A)：", m_headerLines},
        {u"下余白行数(&B)：", m_bottom},
        {u"ﾌｯﾀ行数(&O)：", m_footerLines},
        {u"行間(&G)：", m_lineSpace},
        {u"左余白文字数(&M)：", m_left},
        {u"段間余白文字数(&D)：", m_gap},
        {u"右余白文字数(&R)：", m_right},
    };
    int r = 0;
    for (const auto &[text, box] : margins) {
        auto *label = new QLabel(QString::fromUtf16(text));
        label->setBuddy(box);
        // Two label and box pairs to a row: for r = 5, the left margin, the label goes to row 2,
        // column 2 and its box to column 3.
        grid->addWidget(label, r / 2, (r % 2) * 2);
        grid->addWidget(box, r / 2, (r % 2) * 2 + 1);
        ++r;
    }
    row->addWidget(marginBox);

    // Header, footer and faces.
    auto *texts = new QGridLayout;
    top->addLayout(texts);
    m_header = new QLineEdit;
    m_footer = new QLineEdit;
    m_headerMenu = new QToolButton;
    m_headerMenu->setText(QStringLiteral("▼"));
    m_footerMenu = new QToolButton;
    m_footerMenu->setText(QStringLiteral("▼"));
    auto *hl = new QLabel(QStringLiteral("ﾍｯﾀﾞ(&H)："));
    hl->setBuddy(m_header);
    auto *fl = new QLabel(QStringLiteral("ﾌｯﾀ(&F)："));
    fl->setBuddy(m_footer);
    texts->addWidget(hl, 0, 0);
    texts->addWidget(m_header, 0, 1);
    texts->addWidget(m_headerMenu, 0, 2);
    texts->addWidget(fl, 1, 0);
    texts->addWidget(m_footer, 1, 1);
    texts->addWidget(m_footerMenu, 1, 2);
    // The number names the field, 0 for the header and 1 for the footer; showTokenMenu and
    // insertToken both go by it.
    connect(m_headerMenu, &QToolButton::clicked, this, [this] { showTokenMenu(0); });
    connect(m_footerMenu, &QToolButton::clicked, this, [this] { showTokenMenu(1); });
    m_jFace = new QComboBox;
    // Only installed faces are offered, so the face in the settings may be missing from the list;
    // OnInitDialog and accept deal with that.
    m_jFace->addItems(fixedFaces(true));
    m_eFace = new QComboBox;
    m_eFace->addItems(fixedFaces(false));
    auto *jl = new QLabel(QStringLiteral("和文ﾌｫﾝﾄ(&J)："));
    jl->setBuddy(m_jFace);
    auto *el = new QLabel(QStringLiteral("欧文ﾌｫﾝﾄ(&E)："));
    el->setBuddy(m_eFace);
    texts->addWidget(jl, 2, 0);
    texts->addWidget(m_jFace, 2, 1, 1, 2);
    texts->addWidget(el, 3, 0);
    texts->addWidget(m_eFace, 3, 1, 1, 2);

    // Switches.
    auto *checks = new QGridLayout;
    top->addLayout(checks);
    // The table holds the addresses of the member pointers, because the loop below creates each
    // box and stores it through them.
    const std::pair<const char16_t *, QCheckBox **> boxes[] = {
        {u"行番号を印刷(&N)", &m_lineNumber},
        {u"論理行番号(&X)", &m_lgcNumber},
        {u"右端で折り返す(&P)", &m_layout},
        {u"Ctrl + L で改ﾍﾟｰｼﾞ(&K)", &m_newPage},
        {u"ｶﾗｰ印刷(&Q)", &m_colour},
        {u"ANSI文字に欧文ﾌｫﾝﾄを使用(&U)", &m_ansiFont},
        {u"段間区切り線を描画(&S)", &m_dankan},
        {u"罫線を連結して描画(&I)", &m_connect},
        {u"背景色有効(&9)", &m_fillBg},
        {u"ﾏｯﾁ背景描画(&0)", &m_matchedBg},
    };
    int k = 0;
    for (const auto &[text, box] : boxes) {
        *box = new QCheckBox(QString::fromUtf16(text));
        // Two boxes to a row: k = 5, the switch for the ANSI font, goes to row 2, column 1.
        checks->addWidget(*box, k / 2, k % 2);
        ++k;
    }

    auto *bottomRow = new QHBoxLayout;
    top->addLayout(bottomRow);
    auto *al = new QLabel(QStringLiteral("適用(&@)："));
    m_apply = new QComboBox;
    // The item positions are the values of applyTo: 0 for the type, 1 for this document.
    // runPrintSettings tests these numbers, so the order must not change.
    m_apply->addItem(QStringLiteral("現ﾀｲﾌﾟにのみ"));
    m_apply->addItem(QStringLiteral("現文書にのみ"));
    al->setBuddy(m_apply);
    bottomRow->addWidget(al);
    bottomRow->addWidget(m_apply);
    bottomRow->addStretch();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPrintSettingsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPrintSettingsDlg::reject);
    bottomRow->addWidget(buttons);
}

// Expects values to be loaded and hasPrivateSettings to be set. runPrintSettings calls it directly
// before the dialog is run or handed to the asker.
void CPrintSettingsDlg::OnInitDialog()
{
    auto select = [](QComboBox *box, const QString &face) {
        // A face that is not installed leaves the box without a selection rather than on some
        // other face; accept then keeps the stored name.
        const int i = box->findText(face);
        if (i >= 0)
            box->setCurrentIndex(i);
        else
            box->setCurrentIndex(-1);
    };
    select(m_jFace, values.japaneseFace);
    select(m_eFace, values.englishFace);
    setWindowTitle(QStringLiteral("印刷設定 (") + values.typeName + u')');
    // A document that already has settings of its own can only change those, so the choice is
    // fixed on the document and disabled. Otherwise it starts on the type.
    if (values.hasPrivateSettings) {
        values.applyTo = 1;
        m_apply->setEnabled(false);
    } else {
        values.applyTo = 0;
    }
    // After applyTo is settled, since this also sets the apply box.
    DoDataExchange(false);
    updateSizeControls();
}

// With save false the values go to the controls, with save true the controls go to the values. A
// new setting needs a line in both halves, or an edit to it is lost.
void CPrintSettingsDlg::DoDataExchange(bool save)
{
    SPrintSettingsValues &v = values;
    if (!save) {
        // The group returns null for an id it does not have; no button is then checked by this
        // call.
        if (auto *b = m_orientation->button(v.orientation))
            b->setChecked(true);
        if (auto *b = m_columns->button(v.columns))
            b->setChecked(true);
        if (auto *b = m_size->button(v.sizeChoice))
            b->setChecked(true);
        m_fontSize->setValue(v.fontSize);
        m_lineCount->setValue(v.lineCount);
        m_charCount->setValue(v.charCount);
        m_top->setValue(v.topMargin);
        m_headerLines->setValue(v.headerLines);
        m_bottom->setValue(v.bottomMargin);
        m_footerLines->setValue(v.footerLines);
        m_lineSpace->setValue(v.lineSpace);
        m_left->setValue(v.leftMargin);
        m_gap->setValue(v.centerGap);
        m_right->setValue(v.rightMargin);
        m_header->setText(v.header);
        m_footer->setText(v.footer);
        m_lineNumber->setChecked(v.lineNumber);
        m_lgcNumber->setChecked(v.lgcNumber);
        m_layout->setChecked(v.layout);
        m_newPage->setChecked(v.newPage);
        m_colour->setChecked(v.colour);
        m_ansiFont->setChecked(v.ansiFont);
        m_dankan->setChecked(v.dankanLine);
        m_connect->setChecked(v.connectKeisen);
        m_fillBg->setChecked(v.fillBg);
        m_matchedBg->setChecked(v.matchedBg);
        // A negative applyTo selects the first entry, as index -1 would leave the box empty.
        m_apply->setCurrentIndex(v.applyTo < 0 ? 0 : v.applyTo);
        return;
    }
    // Each checkedId() is -1 when nothing is checked; store() leaves orientation and size as they
    // were in that case and takes the columns as one.
    v.orientation = m_orientation->checkedId();
    v.columns = m_columns->checkedId();
    v.sizeChoice = m_size->checkedId();
    v.fontSize = m_fontSize->value();
    v.lineCount = m_lineCount->value();
    v.charCount = m_charCount->value();
    v.topMargin = m_top->value();
    v.headerLines = m_headerLines->value();
    v.bottomMargin = m_bottom->value();
    v.footerLines = m_footerLines->value();
    v.lineSpace = m_lineSpace->value();
    v.leftMargin = m_left->value();
    v.centerGap = m_gap->value();
    v.rightMargin = m_right->value();
    v.header = m_header->text();
    v.footer = m_footer->text();
    v.lineNumber = m_lineNumber->isChecked();
    v.lgcNumber = m_lgcNumber->isChecked();
    v.layout = m_layout->isChecked();
    v.newPage = m_newPage->isChecked();
    v.colour = m_colour->isChecked();
    v.ansiFont = m_ansiFont->isChecked();
    v.dankanLine = m_dankan->isChecked();
    v.connectKeisen = m_connect->isChecked();
    v.fillBg = m_fillBg->isChecked();
    v.matchedBg = m_matchedBg->isChecked();
    v.applyTo = m_apply->currentIndex();
}

// Only the box of the chosen size can be edited. The other two keep their numbers, which are still
// read and stored.
void CPrintSettingsDlg::updateSizeControls()
{
    const int choice = m_size->checkedId();
    m_fontSize->setEnabled(choice == 0);
    m_lineCount->setEnabled(choice == 1);
    m_charCount->setEnabled(choice == 2);
}

void CPrintSettingsDlg::showTokenMenu(int target)
{
    // Remembered for insertToken, which runs from the menu entries and is given only the token.
    m_target = target;
    // The menu can live on the stack because exec() below returns only after it has closed.
    QMenu menu(this);
    for (const STokenItem &item : kTokenItems) {
        if (item.separatorBefore)
            menu.addSeparator();
        QAction *a = menu.addAction(QString::fromUtf16(item.text));
        const QString token = QString::fromUtf16(item.token);
        // The token is captured by value, as the local string ends with each turn of the loop.
        connect(a, &QAction::triggered, this, [this, token] { insertToken(token); });
    }
    QToolButton *button = target == 0 ? m_headerMenu : m_footerMenu;
    // The menu's top right corner at the button's top right corner.
    const QPoint topRight = button->mapToGlobal(QPoint(button->width(), 0));
    // With the button's corner at x = 500 and a menu 180 wide, the menu starts at x = 320. The
    // size hint is used because the menu has not been shown and laid out yet.
    menu.exec(topRight - QPoint(menu.sizeHint().width(), 0));
}

// The token goes in at the cursor and replaces selected text. The focus returns to the field so
// that typing can go on behind it.
void CPrintSettingsDlg::insertToken(const QString &token)
{
    QLineEdit *edit = m_target == 0 ? m_header : m_footer;
    edit->insert(token);
    edit->setFocus();
}

// A face is taken over only when one is selected, so a stored face that is not installed survives
// an OK. The values are complete before QDialog::accept() ends the dialog.
void CPrintSettingsDlg::accept()
{
    if (m_jFace->currentIndex() >= 0)
        values.japaneseFace = m_jFace->currentText();
    if (m_eFace->currentIndex() >= 0)
        values.englishFace = m_eFace->currentText();
    DoDataExchange(true);
    QDialog::accept();
}

// True once the settings have been stored; false when the engine has no type settings or the
// dialog was not accepted. A non-empty asker takes the place of running the dialog and answers for
// it.
bool runPrintSettings(CEditEngine &whole, QWidget *parent, bool *orientationChanged,
                      const std::function<bool(CPrintSettingsDlg &)> &asker)
{
    CEngineEdit &engine = *engineSide<CEngineEdit>(&whole);
    // Cleared before the first return, so the caller gets a defined value on every path.
    if (orientationChanged)
        *orientationChanged = false;
    CTypeSettings *ts = engine.typeSettings();
    if (!ts)
        return false;
    CPrintSettingsDlg dlg(parent);
    // Loading and the ownership flag must come before OnInitDialog, which reads both to fill the
    // controls.
    dlg.values.load(*ts);
    dlg.values.hasPrivateSettings = engine.typeSettingsOwned();
    dlg.OnInitDialog();
    const bool ok = asker ? asker(dlg) : dlg.exec() == QDialog::Accepted;
    if (!ok)
        return false;
    // Taken before store() overwrites it, for the comparison at the end.
    const int oldOrientation = ts->enums[TE::printOri];
    // The document gets its own copy the first time settings are applied to it alone. ts moves to
    // that copy before store(), so the type's settings stay as they were. If the document already
    // owns its settings, ts is that object and is changed in place.
    if (dlg.values.applyTo == 1 && !engine.typeSettingsOwned()) {
        CTypeSettings *copy = CTypeSettings::cloneAs(*ts, currentDocTypeName);
        engine.setTypeSettings(copy, true);
        ts = copy;
    }
    dlg.values.store(*ts);
    // Only settings of the type are saved here; those of a single document are changed in memory.
    if (dlg.values.applyTo == 0)
        ts->save();
    // Going from 0 to 1 or back reports a change; accepting with the same orientation leaves it
    // false.
    if (orientationChanged)
        *orientationChanged = ts->enums[TE::printOri] != oldOrientation;
    return true;
}
