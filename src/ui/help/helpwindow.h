#pragma once

#include <QStringList>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;
class QToolButton;
class QTreeWidget;

// The user guide in a window of the program's own: the contents of every page,
// a search over the pages' sections, back and forward. Needs no outside browser.
class THelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent = nullptr);

    // The guide whose first page is indexFile; false when that page cannot be read.
    bool load(const QString& indexFile);
    QString folder() const { return m_folder; }

    // Shows "page.html#anchor" (or a page); false when the page is not in the guide.
    bool showTopic(const QString& topic);
    // The page and anchor shown, in the form showTopic takes.
    QString currentTopic() const;

    // The sections whose text holds the word, as topics, listed on the 搜索 page.
    QStringList search(const QString& word);

    QTextBrowser* browser() const { return m_browser; }
    QTreeWidget* contents() const { return m_contents; }
    QListWidget* results() const { return m_results; }

    // The one help window of the run, made on first use under parent; opened at
    // topic over whatever window is in front. False when the guide cannot be read.
    static bool openGuide(const QString& indexFile, const QString& topic, QWidget* parent);
    static THelpWindow* instance();

private:
    struct Section
    {
        QString topic;
        QString title;
        QString text; // plain text, for the search
    };
    struct Page
    {
        QString file;
        QString title;
        QList<Section> sections;
    };

    void buildContents();
    void openResult(int row);
    void highlight(const QString& anchor, const QString& word);
    static Page readPage(const QString& path, const QString& file);

    QString m_folder;
    QList<Page> m_pages;
    QString m_lastWord;
    QToolButton* m_back = nullptr;
    QToolButton* m_forward = nullptr;
    QToolButton* m_home = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTreeWidget* m_contents = nullptr;
    QListWidget* m_results = nullptr;
    QTextBrowser* m_browser = nullptr;
};
