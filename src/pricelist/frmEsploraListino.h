#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QAction;
class QToolBar;
class QTreeWidget;

namespace brenzola {

class frmStrutturaListini;

// Shows one list's top levels, or one level's sub-levels and items, as a flat table with their
// markup and discount. A double click walks down into a level, Livello Superiore walks back
// up; every explorer window keeps its own place, and shows what the last fill read.
class frmEsploraListino : public QWidget {
    Q_OBJECT

public:
    explicit frmEsploraListino(frmStrutturaListini *pane, QWidget *parent = nullptr);

    // Texts, pictures, the keystroke filter, and the contents for the list or level key.
    void Init(const QString &key);
    // Empties the table and fills it for the key; a key of another kind leaves it empty.
    void FillList(const QString &key);

    QString currentKey() const { return m_currentKey; }
    QTreeWidget *lvwLivello() const { return m_lvwLivello; }
    QAction *tool(const QString &name) const;

    // The smallest the window may become.
    static constexpr QSize smallestSize{400, 400};

private:
    void walkUp();
    void walkInto(const QString &key);
    void refreshTools();
    void closeWindow();

    QPointer<frmStrutturaListini> m_pane;
    QString m_currentKey;
    QToolBar *m_atbChild;
    QTreeWidget *m_lvwLivello;
    QAction *m_mnuAnteprimaDiStampa;
    QAction *m_mnuStampa;
    QAction *m_mnuLivelloSuperiore;
    QAction *m_mnuChiudi;
};

} // namespace brenzola
