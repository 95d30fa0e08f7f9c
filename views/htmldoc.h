#pragma once
// The document of an HTML view: it only remembers the address it was
// opened with and keeps its path and title in step with the page shown.
//
// Path and title rules:
// - setPathName takes only "http://" addresses (others leave the path as
//   it is). The path is the address, with "/" appended when nothing after
//   the host has one; the title is the text from the last "/" on ("/" for a
//   bare host).
// - After a completed navigation the title is the location without its
//   "http://" prefix and without the query from "?" on (a "?" in the first
//   character stays); any other location ("https://", "file:///") is the
//   title whole.

#include <QObject>
#include <QString>

#include <functional>

class CZHtmlDoc : public QObject {
    Q_OBJECT
public:
    explicit CZHtmlDoc(QObject *parent = nullptr);
    ~CZHtmlDoc() override;

    // Stores the address and succeeds; nothing is read.
    bool onOpenDocument(const QString &address);
    QString address() const { return m_address; }

    void setPathName(const QString &address, bool addToRecentList);
    // The navigation to location completed.
    void navigateComplete(const QString &location);

    QString pathName() const { return m_path; }
    QString title() const { return m_title; }
    void setTitle(const QString &title);

    // Adds an address to the recent-file list (the application sets it).
    std::function<void(const QString &)> addToRecentFileList;
    // Told when the document goes (the application forgets it).
    static std::function<void(CZHtmlDoc *)> onDocumentDestroyed;

Q_SIGNALS:
    void titleChanged(const QString &title);

private:
    QString m_address, m_path, m_title;
};

// The longest web address that is opened.
constexpr int kMaxWebAddressLength = 256;

// The title a completed navigation to location gives.
QString htmlTitleOfLocation(const QString &location);
// Page Down / Page Up step of a client height in pixels.
constexpr int htmlPageStep(int clientHeight)
{
    return clientHeight <= 50 ? clientHeight : clientHeight - 50;
}
