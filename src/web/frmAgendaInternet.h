#pragma once

#include "ui/RecordEditor.h"

namespace brenzola {

// The book of web addresses: title, category, site, e-mail and notes, listed by the initial
// of the title.
class frmAgendaInternet : public RecordEditor {
    Q_OBJECT

public:
    explicit frmAgendaInternet(QSqlDatabase db, QWidget *parent = nullptr);

    static constexpr QSize smallestSize{560, 460};
};

} // namespace brenzola
