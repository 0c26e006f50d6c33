/*
 * Shows the progress of one BackgroundWrite in a strip. follow() connects the write's started,
 * progressed, cancelRequested and finished signals to begin, advance, cancelling and hide. It also
 * brings the strip up to date when the write is already under way. The cancel button only asks the
 * followed write to stop; the strip then disables it and shows the cancelling text until finished
 * hides the strip.
 */
#include "ui/WriteProgressStrip.h"

#include "core/BackgroundWrite.h"
#include "core/LanguageStrings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace brenzola {

WriteProgressStrip::WriteProgressStrip(QWidget *parent)
    : QWidget(parent)
    , m_bar(new QProgressBar(this))
    , m_counter(new QLabel(this))
    , m_cancel(new QPushButton(uiText({"PULSANTI", "Annulla"}), this))
{
    setObjectName(QStringLiteral("WriteProgressStrip"));
    m_bar->setObjectName(QStringLiteral("pbrScrittura"));
    m_bar->setTextVisible(false);
    m_counter->setObjectName(QStringLiteral("lblScrittura"));
    m_cancel->setObjectName(QStringLiteral("cmdAnnulla"));
    // Enter in the window must never reach "Annulla" by default.
    m_cancel->setAutoDefault(false);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar, 1);
    layout->addWidget(m_counter);
    layout->addWidget(m_cancel);
    // Hidden until a followed write starts, so an idle window shows no empty bar.
    hide();

    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // m_write is a QPointer, so a write deleted since follow() reads as null and the click
        // does nothing.
        if (m_write)
            m_write->cancel();
    });
}

void WriteProgressStrip::follow(BackgroundWrite *write)
{
    // Drops every connection from the previous write, so its late signals cannot move this bar.
    if (m_write)
        disconnect(m_write, nullptr, this, nullptr);
    m_write = write;
    if (!write) {
        hide();
        return;
    }
    connect(write, &BackgroundWrite::started, this, &WriteProgressStrip::begin);
    connect(write, &BackgroundWrite::progressed, this, &WriteProgressStrip::advance);
    connect(write, &BackgroundWrite::cancelRequested, this, &WriteProgressStrip::cancelling);
    connect(write, &BackgroundWrite::finished, this, &WriteProgressStrip::hide);
    // A write that began before follow() has already sent started, so its state is replayed here,
    // cancellation included.
    if (write->isRunning()) {
        begin();
        if (write->isCancelling())
            cancelling();
    } else {
        hide();
    }
}

void WriteProgressStrip::begin()
{
    // Until the job gives its first figures the bar only says that something is going on.
    m_bar->setRange(0, 0);
    m_counter->clear();
    m_cancel->setEnabled(true);
    show();
}

void WriteProgressStrip::advance(int done, int total)
{
    // A total of zero or less keeps the bar in its busy state: advance(3, 0) leaves the range 0..0
    // and an empty counter.
    if (total <= 0) {
        m_bar->setRange(0, 0);
        m_counter->clear();
        return;
    }
    m_bar->setRange(0, total);
    // A done outside 0..total is pinned: advance(12, 10) shows a full bar.
    m_bar->setValue(std::clamp(done, 0, total));
    // While cancelling, late progress moves the bar but leaves the cancelling text in place.
    if (!m_write || !m_write->isCancelling()) {
        const QLocale locale;
        m_counter->setText(uiText({"SCRITTURE IN CORSO", "Avanzamento"}).arg(locale.toString(done), locale.toString(total)));
    }
}

void WriteProgressStrip::cancelling()
{
    // A second click would change nothing: the job rolls back at its next look at the flag.
    m_cancel->setEnabled(false);
    m_counter->setText(uiText({"SCRITTURE IN CORSO", "Annullamento"}));
}

} // namespace brenzola
