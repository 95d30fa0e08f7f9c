#pragma once
// The print preview of text views: the sheets of a print job shown in a
// window of their own on Qt's preview widget, with the preview toolbar
// (print, next and previous sheet, one or two sheets, zoom in and out,
// settings, close), the page indicator in the status bar, a page-up step of
// a tenth of the sheets, and re-preparation in place after the print
// settings changed (the settings button, Alt+F8 and F8).

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class CZnViewPrint;
class QPrinter;
class QPrintPreviewWidget;
class QLabel;
class QToolButton;

class CZPreviewView : public QMainWindow {
    Q_OBJECT
public:
    // Shows the sheets of a print module (taken over by the window). The
    // settings callback runs the print settings command; it tells whether
    // something changed and whether the orientation did.
    using SettingsProc = std::function<bool(bool &orientationChanged)>;
    CZPreviewView(std::unique_ptr<CZnViewPrint> print, SettingsProc settings, QWidget *parent = nullptr);
    ~CZPreviewView() override;

    // The open preview window, or null.
    static CZPreviewView *currentPreview;
    // Called when a preview closes (the application clears its flag there).
    static inline std::function<void()> onEndPrintPreview;
    // Asks the preview to print its job (the print dialog follows).
    static inline std::function<void(CZPreviewView &)> printHandler;

    // Prepares the job for the printer's paper and shows the first sheet;
    // false (with the reason in message) when the job is refused.
    bool start(QString *message = nullptr);

    void OnPrintSettings();
    void OnZoomOut();
    void OnZoomIn();
    void reloadPrintSettings();
    // The page-up step of the scroll bar: a tenth of the sheets back.
    void pageUp();
    void nextPage();
    void previousPage();
    void togglePageCount();
    void OnDisplayPageNumber(int page = 0, int count = 0);

    int currentPage() const;
    int pageCount() const;
    int zoomState() const { return m_zoomState; }
    int pagesShown() const { return m_pagesShown; }
    QString statusText() const;
    CZnViewPrint &print() { return *m_print; }
    QPrinter &printer() { return *m_printer; }
    QPrintPreviewWidget *previewWidget() const { return m_preview; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void paintSheets(QPrinter *printer);
    void setPage(int page);
    void applyZoom();

    std::unique_ptr<CZnViewPrint> m_print;
    std::unique_ptr<QPrinter> m_printer;
    SettingsProc m_settings;
    QPrintPreviewWidget *m_preview = nullptr;
    QLabel *m_status = nullptr;
    QToolButton *m_pagesButton = nullptr;
    int m_page = 1;
    int m_zoomState = 0;
    int m_pagesShown = 1;
    bool m_ended = false;
};
