#pragma once

#include "ui/WidgetRecordEditor.h"

namespace brenzola {

// The address book: the contacts of tblRubrica, listed by the initial of their name.
class frmRubrica : public RecordEditor {
    Q_OBJECT

public:
    explicit frmRubrica(QSqlDatabase db, QWidget *parent = nullptr);

    static constexpr QSize smallestSize{560, 480};
};

} // namespace brenzola
