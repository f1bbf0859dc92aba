#include "platform/forms/controlfactory.h"

#include "platform/controls/hyperlinkbox.h"
#include "platform/controls/picturebox.h"
#include "platform/controls/statusbar.h"
#include "platform/controls/tabcontrol.h"
#include "platform/controls/viewslot.h"
#include "platform/forms/labeltext.h"
#include "platform/qtwinapi/windowregistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <limits>

namespace tarnivo {

namespace {

QColor colour(Rgb rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

} // namespace

ControlFactory::ControlFactory(QWidget *owner, ProfileSource profile)
    : m_owner(owner), m_profile(std::move(profile)) { }

FormUnit ControlFactory::create(const ControlDefinition &row, QWidget *parent) const
{
    FormUnit unit;
    unit.kind = row.kind;
    // A timer unit keeps widget and handle null; any other unit keeps timer null. Callers tell
    // them apart by these pointers or by kind.
    if (row.kind == ControlKind::Timer) {
        unit.timer = new QTimer(m_owner);
        unit.timer->setObjectName(qs(row.name));
        // Stopped until a handler sets its period, which means that many milliseconds, not Qt's
        // coarse 5 % either way.
        unit.timer->setTimerType(Qt::PreciseTimer);
    } else {
        unit.widget = createWidget(row, parent);
        unit.handle = win::RegisterWindow(unit.widget);
    }
    return unit;
}

QWidget *ControlFactory::createWidget(const ControlDefinition &row, QWidget *parent) const
{
    auto *tabControl = qobject_cast<TabControl *>(parent);

    QWidget *widget = nullptr;
    const QString text = qs(row.text);
    switch (row.kind) {
    case ControlKind::Label:
    case ControlKind::TransparentLabel: {
        auto *label = new QLabel(text, parent);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(row.wordWrap);
        // A plain label paints its background over whatever lies behind it; a transparent one
        // draws only its text.
        label->setAutoFillBackground(row.kind == ControlKind::Label);
        if (row.frame == Frame::Sunken)
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        widget = label;
        break;
    }
    case ControlKind::EditBox: {
        auto *edit = new QLineEdit(text, parent);
        edit->setMaxLength(std::numeric_limits<int>::max()); // a pasted text is never cut short
        edit->setCursorPosition(0);
        widget = edit;
        break;
    }
    case ControlKind::Button: {
        auto *button = new QPushButton(text, parent);
        button->setAutoDefault(false);
        widget = button;
        break;
    }
    case ControlKind::PictureBox: {
        auto *box = new PictureBox(parent);
        box->resize(row.width, row.height);
        box->setPicture(QPixmap(qs(row.picture)), row.pictureScaled ? PictureFit::Scaled : PictureFit::NaturalSize);
        widget = box;
        break;
    }
    case ControlKind::Shape: {
        auto *shape = new QFrame(parent);
        shape->setAutoFillBackground(row.frame != Frame::Rule);
        switch (row.frame) {
        case Frame::None: shape->setFrameStyle(QFrame::NoFrame); break;
        case Frame::Sunken: shape->setFrameStyle(QFrame::Panel | QFrame::Sunken); break;
        case Frame::Rule: shape->setFrameStyle(QFrame::HLine | QFrame::Sunken); break;
        }
        widget = shape;
        break;
    }
    case ControlKind::HyperlinkBox: {
        auto *link = new HyperlinkBox(parent);
        link->setCaption(text);
        link->setTarget(qs(row.target));
        if (row.textColour)
            link->setLinkColour(colour(*row.textColour));
        link->setVisitedColour(colour(row.visitedColour.value_or(row.textColour.value_or(Rgb{0, 0, 255}))));
        if (row.background)
            link->setBackgroundColour(colour(*row.background));
        widget = link;
        break;
    }
    case ControlKind::TabControl: {
        auto *tabs = new TabControl(parent);
        tabs->resize(row.width, row.height);
        for (std::string_view caption : row.tabs)
            tabs->addPage(itemText(caption));
        widget = tabs;
        break;
    }
    case ControlKind::StatusBar: {
        auto *bar = new StatusBar(parent);
        bar->resize(row.width, StatusBar::kHeight);
        for (const StatusPartDefinition &part : row.parts)
            bar->addPart(part.width, qs(part.text));
        widget = bar;
        break;
    }
    case ControlKind::BrowserView:
        widget = new ViewSlot(m_profile, parent);
        widget->setAccessibleName(qs(row.name));
        break;
    case ControlKind::Timer: return nullptr;
    }

    widget->setObjectName(qs(row.name));
    widget->setGeometry(row.left, row.top, row.width, row.height);
    widget->setEnabled(row.enabled);
    widget->setFocusPolicy(row.takesFocus ? Qt::StrongFocus : Qt::NoFocus);

    QPalette palette = widget->palette();
    if (row.textColour && row.kind != ControlKind::HyperlinkBox) {
        palette.setColor(QPalette::WindowText, colour(*row.textColour));
        palette.setColor(QPalette::Text, colour(*row.textColour));
        palette.setColor(QPalette::ButtonText, colour(*row.textColour));
    }
    if (row.background && row.kind != ControlKind::HyperlinkBox) {
        palette.setColor(QPalette::Window, colour(*row.background));
        palette.setColor(QPalette::Base, colour(*row.background));
    }
    widget->setPalette(palette);

    if (row.font) {
        QFont font(qs(row.font->face));
        font.setPixelSize(row.font->pixelHeight);
        font.setWeight(QFont::Weight(row.font->weight));
        font.setFixedPitch(row.font->fixedPitch);
        widget->setFont(font);
    }

    if (tabControl)
        tabControl->addToPage(row.page, widget, row.visible);
    else
        widget->setVisible(row.visible);
    return widget;
}

} // namespace tarnivo
