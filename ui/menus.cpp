// The main menu, the context menu and the tool bar, as data.

#include "frm_principal.h"

namespace sonarium::ui {

using namespace sonarium::vcl;

namespace {

// One entry: a command's entry, a separator, a plain entry with its own
// handler, or a sub-menu opened by the entries that follow up to its end.
struct Entry {
    enum Kind { Command, Separator, Plain, SubMenu, EndSubMenu } kind;
    TAction* TfrmPrincipal::*action = nullptr;
    const char* caption = nullptr;                // sub-menus and plain entries
    TMenuItem* TfrmPrincipal::*field = nullptr;   // entries the program reaches again
    void (TfrmPrincipal::*click)() = nullptr;     // plain entries
};

Entry command(TAction* TfrmPrincipal::*a, TMenuItem* TfrmPrincipal::*field = nullptr)
{
    return {Entry::Command, a, nullptr, field, nullptr};
}
Entry separator() { return {Entry::Separator}; }
Entry subMenu(const char* caption) { return {Entry::SubMenu, nullptr, caption}; }
Entry endSubMenu() { return {Entry::EndSubMenu}; }
Entry plain(const char* caption, TMenuItem* TfrmPrincipal::*field, void (TfrmPrincipal::*click)())
{
    return {Entry::Plain, nullptr, caption, field, click};
}

using P = TfrmPrincipal;

const Entry kMainMenu[] = {
    subMenu("Archivo"),
    command(&P::ActAbrir), command(&P::ActGuardarCambios), separator(), command(&P::ActSalir),
    endSubMenu(),
    subMenu("&Dispositivo"),
    command(&P::ActSonido, &P::OpcionSonido), command(&P::ActCDAudio, &P::OpcionAudioCD),
    command(&P::ActMIDI, &P::OpcionMIDI), separator(), command(&P::ActVideo, &P::OpcionVideoAVI),
    endSubMenu(),
    subMenu("Ver"),
    command(&P::ActVerControles), command(&P::ActOcultarMenu), command(&P::ActVerBarra),
    command(&P::ActVerBarraTitulo), separator(), command(&P::ActSiempreEncima), command(&P::ActPantallaCompleta),
    separator(),
    subMenu("Zoom"),
    plain("Aumentar", &P::Aumentar1, &P::Aumentar1Click), plain("Disminuir", &P::Disminuir1, &P::Disminuir1Click),
    endSubMenu(),
    endSubMenu(),
};

const Entry kPopupMenu[] = {
    subMenu("Ver"),
    command(&P::ActVerControles), command(&P::ActOcultarMenu), command(&P::ActVerBarra),
    command(&P::ActVerBarraTitulo), separator(), command(&P::ActSiempreEncima), command(&P::ActPantallaCompleta),
    endSubMenu(),
    separator(),
    subMenu("Archivo"),
    command(&P::ActAbrir), command(&P::ActGuardarCambios),
    endSubMenu(),
    separator(),
    command(&P::ActMIDI), command(&P::ActCDAudio), command(&P::ActSonido), command(&P::ActVideo),
    separator(),
    command(&P::ActSalir),
};

// Left to right; a null command is a separator.
TAction* TfrmPrincipal::*const kToolBar[] = {
    &P::ActAbrir, &P::ActGuardarCambios, nullptr, &P::ActSonido, &P::ActCDAudio, &P::ActMIDI, nullptr,
    &P::ActVideo, nullptr, &P::ActPantallaCompleta, nullptr, &P::ActSalir,
};

constexpr int kToolSeparatorWidth = 8;

// Adds the entries to a menu bar or to a menu. Returns the "&Dispositivo"
// menu when there is one.
template <std::size_t N>
QMenu* build(TfrmPrincipal* form, QWidget* top, const Entry (&entries)[N])
{
    QMenu* devices = nullptr;
    QList<QMenu*> stack;
    auto* bar = qobject_cast<QMenuBar*>(top);
    if (auto* menu = qobject_cast<QMenu*>(top)) {
        menu->setSeparatorsCollapsible(false);
        stack.append(menu);
    }
    for (const Entry& e : entries) {
        switch (e.kind) {
        case Entry::SubMenu: {
            const QString caption = QString::fromUtf8(e.caption);
            QMenu* menu = stack.isEmpty() ? bar->addMenu(caption) : stack.last()->addMenu(caption);
            // Separators stay where they are declared, also at a menu's top
            // once the probe has hidden the entries above them.
            menu->setSeparatorsCollapsible(false);
            stack.append(menu);
            if (caption == QLatin1String("&Dispositivo"))
                devices = menu;
            break;
        }
        case Entry::EndSubMenu: stack.removeLast(); break;
        case Entry::Separator: stack.last()->addSeparator(); break;
        case Entry::Command: {
            auto* item = new TMenuItem(stack.last(), form->*e.action);
            if (e.field)
                form->*e.field = item;
            break;
        }
        case Entry::Plain: {
            auto* item = new TMenuItem(stack.last(), QString::fromUtf8(e.caption));
            item->OnClick = [form, click = e.click] { (form->*click)(); };
            form->*e.field = item;
            break;
        }
        }
    }
    return devices;
}

}  // namespace

void TfrmPrincipal::CreateMenus()
{
    mnuMenu = new QMenuBar(this);
    mnuMenu->setObjectName(QStringLiteral("mnuMenu"));
    Dispositivo1 = build(this, mnuMenu, kMainMenu);
    setMenuBar(mnuMenu);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    build(this, PopupMenu1, kPopupMenu);
}

void TfrmPrincipal::CreateToolBar()
{
    for (TAction* TfrmPrincipal::*action : kToolBar) {
        if (!action) {
            auto* gap = new QWidget(ToolBar1);
            gap->setFixedWidth(kToolSeparatorWidth);
            ToolBar1->addWidget(gap);
            continue;
        }
        auto* button = new TToolButton(ToolBar1, this->*action);
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoRaise(true);
        ToolBar1->addWidget(button);
    }
}

}  // namespace sonarium::ui
