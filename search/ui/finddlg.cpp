// The find and replace dialogs: controls, their exchange with the members,
// and the buttons, which read the controls and run the caller's actions.

#include "search/ui/finddlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The position in this list is the caseMode value, 0 to 2, in both dialogs. Changing the order
// would change the meaning of values the callers hold.
const QStringList &caseModeNames()
{
    static const QStringList names = {QStringLiteral("英大文字・小文字を区別"),
                                      QStringLiteral("英小文字検索時：英大小文字同一視"),
                                      QStringLiteral("英大文字・小文字同一視")};
    return names;
}

// NoInsert keeps Enter from adding the typed text to the list; the entries come from the caller's
// history when the controls are loaded.
QComboBox *historyBox()
{
    auto *b = new QComboBox;
    b->setEditable(true);
    b->setInsertPolicy(QComboBox::NoInsert);
    b->setMinimumContentsLength(30);
    return b;
}

// The explicit id is what checkedId() returns later, so it must equal the value the dialog member
// uses. The group makes the buttons exclusive, while the layout places them in the dialog.
QRadioButton *radio(QButtonGroup *group, int id, const QString &text, QLayout *layout)
{
    auto *r = new QRadioButton(text);
    group->addButton(r, id);
    layout->addWidget(r);
    return r;
}

void fillHistory(QComboBox *box, const QStringList &history, const QString &text)
{
    box->clear();
    box->addItems(history);
    // Set after the items, because filling an empty box selects its first entry and would
    // overwrite the text. An empty text falls back to the front of the history: with {"foo",
    // "bar"} it shows "foo", while "x" stays "x". If both are empty the field stays empty.
    box->setEditText(text.isEmpty() && !history.isEmpty() ? history.front() : text);
}

}  // namespace

// Each option sets bits of its own, so they combine freely: ignoreCase with regex gives 0x3,
// wholeWords with widthAlike gives 0x60004. wholeWords sets two bits at once. Case is a plain yes
// or no here, so the three-way case mode has to be settled before the call.
uint32_t findDialogFlags(bool ignoreCase, bool regex, bool wholeWords, bool widthAlike, bool keepGroups)
{
    uint32_t flags = 0;
    if (ignoreCase)
        flags |= 0x2;
    if (regex)
        flags |= 0x1;
    if (wholeWords)
        flags |= 0x60000;
    if (widthAlike)
        flags |= 0x4;
    if (keepGroups)
        flags |= 0x10000;
    return flags;
}

// ---------------------------------------------------------------------------
// CFindDlg

CFindDlg::CFindDlg(QWidget *parent) : QDialog(parent)
{
    // Construction makes and wires the controls; their values arrive through loadControls() when
    // exec() runs.
    setWindowTitle(QStringLiteral("検索"));
    auto *grid = new QGridLayout;
    m_pattern = historyBox();
    auto *label = new QLabel(QStringLiteral("検索文字列(&S)："));
    label->setBuddy(m_pattern);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_pattern, 0, 1, 1, 2);
    m_case = new QComboBox;
    m_case->addItems(caseModeNames());
    grid->addWidget(m_case, 1, 1, 1, 2);
    m_regex = new QCheckBox(QStringLiteral("正規表現(&E)"));
    m_words = new QCheckBox(QStringLiteral("英単語単位(&W)"));
    m_width = new QCheckBox(QStringLiteral("英数記号カナ：全角半角同一視(&Z)"));
    m_centre = new QCheckBox(QStringLiteral("検索マッチ位置を中央に(&C)"));
    grid->addWidget(m_regex, 2, 1);
    grid->addWidget(m_words, 2, 2);
    grid->addWidget(m_width, 3, 1, 1, 2);
    grid->addWidget(m_centre, 4, 1, 1, 2);

    auto *dirBox = new QGroupBox(QStringLiteral("検索方向"));
    auto *dirRow = new QHBoxLayout(dirBox);
    // The ids are the values of direction: 0 up, 1 down.
    m_direction = new QButtonGroup(this);
    radio(m_direction, 0, QStringLiteral("上へ(&U)"), dirRow);
    radio(m_direction, 1, QStringLiteral("下へ(&D)"), dirRow);
    auto *wrapBox = new QGroupBox(QStringLiteral("ﾄﾞｷｭﾒﾝﾄの最後／最初まで検索した場合"));
    auto *wrapRow = new QHBoxLayout(wrapBox);
    // The ids are the values of wrapMode: 0 loops, 1 asks, 2 stops.
    m_wrap = new QButtonGroup(this);
    radio(m_wrap, 0, QStringLiteral("ループ(&L)"), wrapRow);
    radio(m_wrap, 1, QStringLiteral("確認(&K)"), wrapRow);
    radio(m_wrap, 2, QStringLiteral("終了(&Q)"), wrapRow);
    grid->addWidget(dirBox, 5, 0, 1, 3);
    grid->addWidget(wrapBox, 6, 0, 1, 3);

    auto *buttons = new QVBoxLayout;
    m_next = new QPushButton(QStringLiteral("次を検索(&N)"));
    m_findClose = new QPushButton(QStringLiteral("検索・閉じる(&F)"));
    m_highlight = new QPushButton(QStringLiteral("ﾏｯﾁ強調(&H)"));
    m_cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"));
    m_next->setDefault(true);
    // These ids are what press() acts on, and button() has to map the same numbers.
    const std::pair<QPushButton *, int> ids[] = {
        {m_next, 1003}, {m_findClose, 1004}, {m_highlight, 1005}, {m_cancel, 2}};
    for (const auto &[b, id] : ids) {
        buttons->addWidget(b);
        // The init-capture copies the number into the handler, which outlives both the loop
        // variable and the local table.
        connect(b, &QPushButton::clicked, this, [this, id = id] { press(id); });
    }
    buttons->addStretch();
    auto *top = new QHBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);

    // clicked is sent for the user's clicks and not for setChecked(), so loading the controls does
    // not call the actions. The members are read first, so the action already sees the new
    // wholeWords.
    connect(m_words, &QCheckBox::clicked, this, [this] {
        readControls();
        if (m_actions)
            m_actions->wordSearchChanged();
    });
    // As with the word option, the signal comes from clicks alone and the members are current
    // before the action runs.
    connect(m_wrap, &QButtonGroup::idClicked, this, [this](int) {
        readControls();
        if (m_actions)
            m_actions->wrapModeChanged();
    });
    // Choosing a history entry updates the pattern member at once; typed text waits for the next
    // readControls().
    connect(m_pattern, &QComboBox::activated, this, [this](int i) { pattern = m_pattern->itemText(i); });
}

// Gives null for an id that belongs to no button.
QPushButton *CFindDlg::button(int id) const
{
    switch (id) {
    case 1003:
        return m_next;
    case 1004:
        return m_findClose;
    case 1005:
        return m_highlight;
    case 2:
        return m_cancel;
    default:
        return nullptr;
    }
}

// Copies the members into the controls. Values out of range are clamped, so a mode of 7 shows as
// the last entry and -1 as the first, instead of leaving the box or the group without a choice.
void CFindDlg::loadControls()
{
    fillHistory(m_pattern, searchHistory, pattern);
    m_case->setCurrentIndex(std::clamp(caseMode, 0, 2));
    m_regex->setChecked(regex);
    m_words->setChecked(wholeWords);
    m_width->setChecked(widthAlike);
    m_centre->setChecked(centre);
    // Zero means up; every other value selects down.
    if (QAbstractButton *b = m_direction->button(direction ? 1 : 0))
        b->setChecked(true);
    if (QAbstractButton *b = m_wrap->button(std::clamp(wrapMode, 0, 2)))
        b->setChecked(true);
}

// The counterpart of loadControls(). It runs before each action and on closing, so the members
// match what is on screen when the caller looks at them.
void CFindDlg::readControls()
{
    pattern = m_pattern->currentText();
    caseMode = m_case->currentIndex();
    regex = m_regex->isChecked();
    wholeWords = m_words->isChecked();
    widthAlike = m_width->isChecked();
    centre = m_centre->isChecked();
    // checkedId() is -1 when no button is checked, which counts as down here.
    direction = m_direction->checkedId() == 0 ? 0 : 1;
    // Turns the -1 of an unchecked group into mode 0.
    wrapMode = std::max(0, m_wrap->checkedId());
}

int CFindDlg::exec()
{
    loadControls();
    // Selecting the text lets typing replace the offered pattern.
    m_pattern->lineEdit()->selectAll();
    m_pattern->setFocus();
    return QDialog::exec();
}

// Handles the four buttons by id. The controls are read before the id is looked at, so even a
// cancel keeps what was entered. Without an actions object the buttons still close the dialog as
// usual.
void CFindDlg::press(int id)
{
    readControls();
    if (id == 2) {
        // Calls the base directly, since the override would read the controls a second time.
        QDialog::reject();
        return;
    }
    // With nothing to search for, the press is ignored and the dialog stays open.
    if (pattern.isEmpty())
        return;
    // Highlighting always ends the dialog and returns before the search below.
    if (id == 1005) {
        if (m_actions)
            m_actions->highlight();
        accept();
        return;
    }
    if (m_actions)
        m_actions->findNext();
    // Both remaining buttons search, but 1003 leaves the dialog open for the next press while 1004
    // closes it.
    if (id == 1004)
        accept();
}

// Escape and the window's close button come here without passing press(), so the controls are read
// here too.
void CFindDlg::reject()
{
    readControls();
    QDialog::reject();
}

// ---------------------------------------------------------------------------
// CReplaceDlg

CReplaceDlg::CReplaceDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("置換"));
    auto *grid = new QGridLayout;
    m_pattern = historyBox();
    m_replacement = historyBox();
    auto *l1 = new QLabel(QStringLiteral("検索文字列(&S)："));
    l1->setBuddy(m_pattern);
    auto *l2 = new QLabel(QStringLiteral("置換文字列(&T)："));
    l2->setBuddy(m_replacement);
    grid->addWidget(l1, 0, 0);
    grid->addWidget(m_pattern, 0, 1, 1, 2);
    grid->addWidget(l2, 1, 0);
    grid->addWidget(m_replacement, 1, 1, 1, 2);
    m_case = new QComboBox;
    m_case->addItems(caseModeNames());
    grid->addWidget(m_case, 2, 1, 1, 2);
    m_regex = new QCheckBox(QStringLiteral("正規表現(&E)"));
    m_words = new QCheckBox(QStringLiteral("英単語単位(&W)"));
    m_width = new QCheckBox(QStringLiteral("英数字記号：全角半角同一視(&Z)"));
    grid->addWidget(m_regex, 3, 1);
    grid->addWidget(m_words, 3, 2);
    grid->addWidget(m_width, 4, 1, 1, 2);
    m_mode = new QComboBox;
    // The index of an entry is the replaceMode value: 0 takes the text as it is, 1 converts
    // escapes, 2 evaluates it as an expression.
    m_mode->addItems({QStringLiteral("置換文字列そのもので置換"),
                      QStringLiteral("ｴｽｹｰﾌﾟ文字を変換して置換"),
                      QStringLiteral("置換文字列を式評価して置換")});
    grid->addWidget(m_mode, 5, 1, 1, 2);
    auto *rangeBox = new QGroupBox(QStringLiteral("全置換範囲(&G)"));
    auto *rangeRow = new QHBoxLayout(rangeBox);
    // The ids are the values of range: 0 the file, 1 the selection, 2 the open files.
    m_range = new QButtonGroup(this);
    radio(m_range, 0, QStringLiteral("ﾌｧｲﾙ全体(&1)"), rangeRow);
    radio(m_range, 1, QStringLiteral("選択範囲(&2)"), rangeRow);
    radio(m_range, 2, QStringLiteral("開ﾌｧｲﾙ全体(&3)"), rangeRow);
    grid->addWidget(rangeBox, 6, 0, 1, 3);

    auto *buttons = new QVBoxLayout;
    // The table order is the order on screen, and the first entry becomes the default button.
    const std::pair<int, const char16_t *> defs[] = {{1004, u"↓検索(&N)"},
                                                     {1014, u"↑検索(&P)"},
                                                     {1005, u"置換・検索(&R)"},
                                                     {1006, u"全置換(&A)"},
                                                     {1015, u"&undo"},
                                                     {1016, u"re&do"},
                                                     {3, u"次の文書(&F)"},
                                                     {2, u"閉じる"}};
    for (const auto &[id, text] : defs) {
        auto *b = new QPushButton(QString::fromUtf16(text));
        // The id travels with the button as a property, so button() can search the list without a
        // second table.
        b->setProperty("controlId", id);
        // Without this, whichever button was used last would take over Enter; this way it stays
        // with the downward search made default below.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        m_buttons << b;
        connect(b, &QPushButton::clicked, this, [this, id = id] { press(id); });
    }
    m_buttons.front()->setDefault(true);
    buttons->addStretch();
    auto *top = new QHBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);
    connect(m_pattern, &QComboBox::activated, this, [this](int i) { pattern = m_pattern->itemText(i); });
}

// A linear search over the few buttons; an unknown id gives null.
QPushButton *CReplaceDlg::button(int id) const
{
    for (QPushButton *b : m_buttons)
        if (b->property("controlId").toInt() == id)
            return b;
    return nullptr;
}

void CReplaceDlg::loadControls()
{
    fillHistory(m_pattern, searchHistory, pattern);
    m_replacement->clear();
    m_replacement->addItems(replaceHistory);
    // Follows the rule of the pattern field: an empty replacement is offered as the front of its
    // own history, and the text is set after the items.
    m_replacement->setEditText(replacement.isEmpty() && !replaceHistory.isEmpty() ? replaceHistory.front()
                                                                                  : replacement);
    m_case->setCurrentIndex(std::clamp(caseMode, 0, 2));
    m_regex->setChecked(regex);
    m_words->setChecked(wholeWords);
    m_width->setChecked(widthAlike);
    m_mode->setCurrentIndex(std::clamp(replaceMode, 0, 2));
    // The clamp keeps the id within the three buttons, so one of them gets checked.
    if (QAbstractButton *b = m_range->button(std::clamp(range, 0, 2)))
        b->setChecked(true);
}

// Reads the whole state back before a button acts, so the actions work with the texts and options
// as they are shown.
void CReplaceDlg::readControls()
{
    pattern = m_pattern->currentText();
    replacement = m_replacement->currentText();
    caseMode = m_case->currentIndex();
    regex = m_regex->isChecked();
    wholeWords = m_words->isChecked();
    widthAlike = m_width->isChecked();
    replaceMode = m_mode->currentIndex();
    // An unchecked group reports -1, which becomes 0, the whole file.
    range = std::max(0, m_range->checkedId());
}

int CReplaceDlg::exec()
{
    loadControls();
    m_pattern->lineEdit()->selectAll();
    m_pattern->setFocus();
    return QDialog::exec();
}

// Closing, moving to the next document, undo and redo are dealt with first because they need no
// pattern. The search and replace buttons follow after the checks, and they leave the dialog open
// so that they can be pressed repeatedly.
void CReplaceDlg::press(int id)
{
    readControls();
    switch (id) {
    case 2:
        // The controls were just read, so the base version is enough.
        QDialog::reject();
        return;
    case 3:
        if (m_actions)
            m_actions->nextDocument();
        return;
    case 1015:
        if (m_actions)
            m_actions->undo();
        return;
    case 1016:
        if (m_actions)
            m_actions->redo();
        return;
    default:
        break;
    }
    // From here on a pattern is required; an empty one makes the press do nothing.
    if (pattern.isEmpty())
        return;
    if (!m_actions)
        return;
    // The argument is the direction: 1004 passes true for down, 1014 passes false for up.
    if (id == 1004 || id == 1014)
        m_actions->search(id == 1004);
    else if (id == 1005)
        m_actions->replaceAndFind();
    else if (id == 1006)
        m_actions->replaceAll();
}

// Keeps the entered texts and options when the dialog is left by Escape or the window's close
// button.
void CReplaceDlg::reject()
{
    readControls();
    QDialog::reject();
}
