/*
 * Builds and shows the "Sensoren" group of four sensor places. RefreshSensorPanel works without
 * widgets: it fits the shared ActiveChannels mask to the sensors present, writes BatteryIconState
 * per place and returns one SensorPanelSlotView per place. SensorPanel::Show takes those views,
 * and ShowSelection restyles the frames for a mask. Clicks on a place's frame, bar or icon, and on
 * the "Einstellungen" link, reach eventFilter, which hands them to the onSelect, onRightClick and
 * onSettings callbacks. The panel itself never changes the selection: the owner sets
 * ActiveChannels and calls ShowSelection or Show again.
 */
#include "measure/platform/sensor_panel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>

#include "platform/media/picture_list.h"

namespace t6 {

// The tooltip of a radio sensor has three lines: battery voltage, the sensor's hint text and the
// signal strength.
QString RadioSensorHint(std::uint8_t battery, const QString& hintText, std::uint8_t rssi, const QLocale& locale)
{
    // The battery byte is divided by 40 and printed with one decimal in the given locale. For
    // example, 100 gives 2.5 V, shown as "2,5" under a German locale.
    const QString volts = locale.toString(battery / 40.0, 'f', 1);
    // A space follows the unit, before the line break.
    return QCoreApplication::translate("SensorPanel", "Batterie: %1 V").arg(volts) + QStringLiteral(" \n\r") + hintText
        + QStringLiteral("\n\r")
        + QCoreApplication::translate("SensorPanel", "Signalstärke: %1 db").arg(static_cast<int>(static_cast<std::int8_t>(rssi)));
}

// Wired sensors fill the first places, and radio sensors fill the places that are left, up to four
// in all. For example, 3 wired and 2 radio give wired = 3, radio = 1 and n = 4.
std::array<SensorPanelSlotView, 4> RefreshSensorPanel(AcquisitionState& st, const QLocale& locale)
{
    const int wired = std::min<int>(st.WiredSensorCount, 4);
    const int radio = std::min<int>(st.RadioSensorCount, 4 - wired);
    const int n = wired + radio;
    // The mask must name a present place: it gets bit 0 when sensors appear, is cleared when none
    // are left, and is pulled down to the highest present place when it points beyond it.
    if (st.ActiveChannels == 0 && n > 0)
        st.ActiveChannels = 1;
    // With n = 2, a mask of 8 gives 8 >> 1 = 4 > 1, so the mask becomes 2. A mask of 2 gives 1, so
    // it stays.
    if (n == 0)
        st.ActiveChannels = 0;
    else if ((st.ActiveChannels >> (n - 1)) > 1)
        st.ActiveChannels = static_cast<std::uint8_t>(1u << (n - 1));

    // Places past n keep the defaults of SensorPanelSlotView: the empty icon, IconState 0,
    // disabled and with no hint.
    std::array<SensorPanelSlotView, 4> views{};
    for (int i = 0; i < 4; ++i) {
        SensorPanelSlotView& v = views[static_cast<std::size_t>(i)];
        if (i < wired) {
            v.Icon = kIconWiredSensor;
            v.IconState = 1;
            v.Enabled = true;
            v.Hint = QStringLiteral("SN: %1").arg(st.SensorSerialText[static_cast<std::size_t>(i)]);
        } else if (i < n) {
            // j counts radio sensors from 0, so the radio arrays are indexed apart from the place
            // number.
            const auto j = static_cast<std::size_t>(i - wired);
            // A battery byte below kLowBatteryLevel switches to the low icon and icon state 3.
            const bool low = st.SensorBattery[j] < kLowBatteryLevel;
            v.Icon = low ? kIconRadioLow : kIconRadioGood;
            v.IconState = low ? 3 : 2;
            v.Enabled = true;
            v.Hint = RadioSensorHint(st.SensorBattery[j], st.SensorHintText[j], st.SensorRssi[j], locale);
        }
        v.Selected = (st.ActiveChannels >> i) & 1;
        // BatteryIconState is written for every place, including 0 for an empty one, so it always
        // mirrors the views just built.
        st.BatteryIconState[static_cast<std::size_t>(i)] = v.IconState;
    }
    return views;
}

// --- Widget ------------------------------------------------------------------

namespace {
const char* kLime = "#00ff00";
const char* kGrey = "#a4a0a0";
// A selected place gets a lime border and a lime bar. An unselected one gets a grey border and a
// white bar.
void MarkFrame(QFrame* frame, QFrame* bar, bool selected)
{
    frame->setStyleSheet(QStringLiteral("QFrame { border: 1px solid %1; background: transparent; }")
                             .arg(QLatin1String(selected ? kLime : kGrey)));
    bar->setStyleSheet(QStringLiteral("QFrame { border: 1px solid %1; background: %2; }")
                           .arg(QLatin1String(selected ? kLime : kGrey), QLatin1String(selected ? kLime : "#ffffff")));
}
}  // namespace

// Slot s carries bit 1 << s as its "Tag" property, and eventFilter reads it back on a click.
// Frame, bar and icon all start disabled until the first Show enables the present places.
SensorPanel::SensorPanel(QWidget* parent) : QGroupBox(parent)
{
    setObjectName(QStringLiteral("Sensoren"));
    setFixedSize(250, 92);
    static const char* iconNames[4] = {"Image4", "Image6", "Image7", "Image8"};
    static const char* frameNames[4] = {"Shape4", "Shape6", "Shape7", "Shape8"};
    static const char* barNames[4] = {"Shape14", "Shape16", "Shape17", "Shape18"};
    for (int s = 0; s < 4; ++s) {
        // Slots are placed from right to left: s = 0 lands at x = 83 + 40 * 3 = 203, and s = 3
        // lands at x = 83.
        const int i = 3 - s;  // sensor 1 on the right
        const int tag = 1 << s;
        auto* frame = new QFrame(this);
        frame->setObjectName(QLatin1String(frameNames[s]));
        frame->setGeometry(83 + 40 * i, 15, 36, 49);
        auto* bar = new QFrame(this);
        bar->setObjectName(QLatin1String(barNames[s]));
        bar->setGeometry(84 + 40 * i, 53, 35, 11);
        auto* icon = new QLabel(this);
        icon->setObjectName(QLatin1String(iconNames[s]));
        icon->setGeometry(95 + 40 * i, 19, 20, 22);
        icon->setScaledContents(true);
        auto* number = new QLabel(QString::number(s + 1), this);
        number->setGeometry(83 + 40 * i, 64, 36, 14);
        number->setAlignment(Qt::AlignCenter);
        for (QWidget* w : {static_cast<QWidget*>(frame), static_cast<QWidget*>(bar), static_cast<QWidget*>(icon)}) {
            w->setProperty("Tag", tag);
            w->installEventFilter(this);
            w->setEnabled(false);
        }
        MarkFrame(frame, bar, false);
        icons_[static_cast<std::size_t>(s)] = icon;
        frames_[static_cast<std::size_t>(s)] = frame;
        bars_[static_cast<std::size_t>(s)] = bar;
        numbers_[static_cast<std::size_t>(s)] = number;
    }
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setGeometry(5, 46, 78, 1);
    available_ = new QLabel(this);
    available_->setGeometry(0, 22, 81, 16);
    available_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    selection_ = new QLabel(this);
    selection_->setGeometry(0, 50, 81, 16);
    selection_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LMDLabel3 = new QLabel(this);
    LMDLabel3->setObjectName(QStringLiteral("LMDLabel3"));
    LMDLabel3->setGeometry(139, 69, 100, 16);
    LMDLabel3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LMDLabel3->setCursor(Qt::PointingHandCursor);
    LMDLabel3->setStyleSheet(QStringLiteral("color: blue;"));
    LMDLabel3->installEventFilter(this);
    // Retranslate sets the first texts, so the constructor and a language change share one source
    // of captions.
    Retranslate();
}

void SensorPanel::Retranslate()
{
    setTitle(QCoreApplication::translate("SensorPanel", "Sensoren"));
    available_->setText(QCoreApplication::translate("SensorPanel", "Verfügbar:"));
    selection_->setText(QCoreApplication::translate("SensorPanel", "Auswahl:"));
    LMDLabel3->setText(QCoreApplication::translate("SensorPanel", "Einstellungen"));
}

void SensorPanel::Show(const std::array<SensorPanelSlotView, 4>& views)
{
    for (int s = 0; s < 4; ++s) {
        const SensorPanelSlotView& v = views[static_cast<std::size_t>(s)];
        QLabel* icon = icons_[static_cast<std::size_t>(s)];
        // shownIcon_ starts at -1, so the first Show always loads a pixmap. After that, a slot's
        // pixmap is only reloaded when its icon number changes.
        if (shownIcon_[static_cast<std::size_t>(s)] != v.Icon) {
            icon->setPixmap(pictures_ ? pictures_->pixmap(v.Icon) : QPixmap());
            shownIcon_[static_cast<std::size_t>(s)] = v.Icon;
        }
        for (QWidget* w : {static_cast<QWidget*>(icon), static_cast<QWidget*>(frames_[static_cast<std::size_t>(s)]),
                           static_cast<QWidget*>(bars_[static_cast<std::size_t>(s)])}) {
            w->setEnabled(v.Enabled);
            w->setToolTip(v.Hint);
            // Frame, bar and icon of a place get the same state, hint and cursor, so a click
            // anywhere on the place behaves the same.
            w->setCursor(v.Enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        }
    }
    // The Selected flags are packed back into a mask, with bit s for slot s, and go through
    // ShowSelection's change check.
    std::uint8_t mask = 0;
    for (int s = 0; s < 4; ++s)
        if (views[static_cast<std::size_t>(s)].Selected)
            mask |= static_cast<std::uint8_t>(1u << s);
    ShowSelection(mask);
}

void SensorPanel::ShowSelection(std::uint8_t activeChannels)
{
    // Restyled only when the selection changes.
    if (activeChannels == shownSelection_)
        return;
    // shownSelection_ starts at -1, which never equals a byte mask, so the first call always
    // restyles.
    shownSelection_ = activeChannels;
    for (int s = 0; s < 4; ++s)
        MarkFrame(frames_[static_cast<std::size_t>(s)], bars_[static_cast<std::size_t>(s)], (activeChannels >> s) & 1);
}

bool SensorPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The link is handled before the slots. A press on it is consumed only while the whole panel
    // is enabled, and its other events are passed on.
    if (watched == LMDLabel3) {
        if (event->type() == QEvent::Enter)
            LMDLabel3->setStyleSheet(QStringLiteral("color: red;"));
        else if (event->type() == QEvent::Leave)
            LMDLabel3->setStyleSheet(QStringLiteral("color: blue;"));
        else if (event->type() == QEvent::MouseButtonPress && isEnabled()) {
            if (onSettings)
                onSettings();
            return true;
        }
        return false;
    }
    // A press on a disabled place is not consumed. Buttons other than left and right fall through
    // and are not consumed either.
    if (event->type() == QEvent::MouseButtonPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        auto* me = static_cast<QMouseEvent*>(event);
        if (!w || !w->isEnabled())
            return false;
        if (me->button() == Qt::LeftButton) {
            // The callback receives the place's single bit (1, 2, 4 or 8), not the place number.
            // The click is consumed even when no callback is set.
            if (onSelect)
                onSelect(static_cast<std::uint8_t>(w->property("Tag").toInt()));
            return true;
        }
        // onRightClick takes precedence, and onSettings is the fallback.
        if (me->button() == Qt::RightButton) {
            if (onRightClick)
                onRightClick();
            else if (onSettings)
                onSettings();
            return true;
        }
    }
    return false;
}

}  // namespace t6
