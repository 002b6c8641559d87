#!/usr/bin/env python3
"""Writes the main window's layouts of skin/ (the key grids are long and regular, so they are
generated); run it after changing a count or the look, and commit the result."""
import os

SKIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "skin")

BG, PANEL, PANEL_HOT, LINE = "#FF15171C", "#FF1E2128", "#FF272B34", "#FF2F333D"
TEXT, DIM, ACCENT, ACCENT_HOT = "#FFE8EAED", "#FF9AA0A6", "#FF2EC4B6", "#FF45D6C9"
HEAD = '<?xml version="1.0" encoding="utf-8"?>\n'


def write(name, body):
    with open(os.path.join(SKIN, name), "w", encoding="utf-8") as f:
        f.write(HEAD + body)


def write_page(name, body):
    folder = os.path.join(SKIN, "XML", "DeviceXml")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
        f.write(HEAD + body)


def key(name, x, y, w=24, h=24, cls="DeviceKeyButton"):
    return (f'<{cls} name="{name}" float="true" pos="{x},{y},{x + w},{y + h}" style="led_key"/>')


def panel(name, title_key, inner="", extra=""):
    return (f'<VerticalLayout name="{name}" inset="16,12,16,12" childpadding="8" {extra}>\n'
            f'  <Label text="{title_key}" resourcetext="true" height="24" font="4" textcolor="{TEXT}"/>\n'
            f'{inner}</VerticalLayout>\n')


# A device picture of the main window: a select panel, so that a rubber band over it marks its
# buttons; the shell knows each panel by the name the key-selection rules give it.
def device_outline(name, w, h, keys, extra_children=""):
    return (f'<SelectPanel name="{name}" width="{w}" height="{h}" bkcolor="{PANEL}" bordersize="1" '
            f'bordercolor="{LINE}" borderround="6,6">\n' + "\n".join("  " + k for k in keys) + "\n" +
            extra_children + "</SelectPanel>\n")


def keyboard():
    keys, n = [], 0
    for row in range(6):
        for col in range(21):
            keys.append(key(f"krevokb_key_{n}", 12 + col * 28, 12 + row * 28))
            n += 1
    write("keyboarddevice.xml", device_outline("krevokb_key", 612, 184, keys))


def mouse():
    keys = [key(f"krevoms_key_{i}", 20 + i * 60, 12, 52, 28, "Button") for i in range(3)]
    keys += [key(f"krevoms_dkey_{n}", 12 + (n % 13) * 28, 52 + (n // 13) * 28) for n in range(26)]
    keys += [key(f"krevoms_dkey_0_{n}", 12 + n * 28, 116) for n in range(8)]
    keys.append('<Button name="krevo_mouse_correct_btn" text="mouse_correct_text" resourcetext="true" '
                'float="true" pos="12,152,172,180" style="action_button"/>')
    keys.append('<Button name="krevo_mouse_default_btn" text="default_text" resourcetext="true" '
                'float="true" pos="180,152,340,180" style="action_button"/>')
    write("mousedevice.xml", device_outline("ms_seting_layout_1", 380, 192, keys))


def pad():
    keys = [key(f"mp_dkey_{n}", 12 + n * 28, 12) for n in range(15)]
    keys += [key(f"Krevomp_dkey_{r}_{c}", 12 + c * 28, 48 + r * 28) for r in range(4) for c in range(8)]
    write("mousepaddevice.xml", device_outline("krevomousepad_dkey", 444, 168, keys))


def headset():
    # The main window's headset page: the picture, and beside it the sound settings.
    picture = device_outline("krevoheadset_dkey", 200, 120, [key("krevoheadset_dkey_0", 88, 48)])
    picture = "".join("    " + line + "\n" for line in picture.splitlines())
    write("headsetdevice.xml", sub_layout(
        f'  <HorizontalLayout name="krevo_headset_panel" childpadding="16">\n{picture}'
        f'{headset_settings("main_hs", "    ")}  </HorizontalLayout>\n'))


def hub():
    write("hubdevice.xml",
          device_outline("krevohub_dkey", 360, 60, [key(f"krevohub_key_{n}", 12 + n * 28, 18) for n in range(12)]))


def settings_pages():
    for file, name, key_ in [("keyboard_deng.xml", "kb_light_panel", "keyboard_light_title"),
                             ("keyboard_macro.xml", "kb_macro_panel", "keyboard_macro_title"),
                             ("Mouse_deng.xml", "ms_light_panel", "mouse_light_title"),
                             ("Mouse_macro.xml", "ms_macro_panel", "mouse_macro_title"),
                             ("MousePad_deng.xml", "mp_light_panel", "pad_light_title")]:
        write(file, panel(name, key_))
    # The mouse's key page: what each key does, one row per key position (filled by the shell).
    write("Mouse_key.xml", panel("ms_key_panel", "mouse_key_title",
                                 f'  <List name="SetKeyinfoTitle_list" bkcolor="{PANEL}" bordersize="1" bordercolor="{LINE}" '
                                 f'borderround="6,6" inset="8,4,8,4" vscrollbar="true"/>\n'))
    main_keyboard_settings()
    main_mouse_dpi()


# ---- The game-mode page (page 0 of "krevo_bar"; a card's settings are page 1): the view tabs,
# the hardware bar and the pages of software and game-library cards the program fills ----
def card_picture(name):
    return f"file='gamemode/{name}.png'"


def game_mode_card():
    return {
        "bkcolor": PANEL, "hotbkcolor": PANEL_HOT, "pushedbkcolor": LINE, "disabledtextcolor": DIM,
        "gmnametextcolor": TEXT, "hottextcolor": ACCENT, "font": "8", "resourcetext": "true",
        "edittext": "gm_card_settings_text",
        "hotimage": card_picture("card_hot"), "gmselectimage": card_picture("card_mark"),
        "gmaddimage": card_picture("card_add"), "gmaddhotimage": card_picture("card_add_hot"),
        "gmaddPushimage": card_picture("card_add_pushed"),
        "wpfavimage": card_picture("card_remove"), "wpfavnormalimage": card_picture("card_remove"),
        "wpfavhotimage": card_picture("card_remove_hot"),
        "wpsetimage": card_picture("card_edit"), "wpsetnormalimage": card_picture("card_edit"),
        "wpsethotimage": card_picture("card_edit_hot"),
        "wpeditimage": card_picture("card_settings"), "wpeditnormalimage": card_picture("card_settings"),
        "wpedithotimage": card_picture("card_settings_hot"),
    }


def game_mode_styles():
    card = game_mode_card()
    dot = {"width": "16", "height": "16", "bkcolor": LINE, "hotbkcolor": DIM, "selectedbkcolor": ACCENT,
           "borderround": "8,8"}

    def style(name, attrs):
        value = " ".join(f'{k}="{v}"' for k, v in attrs.items())
        return f'  <Style name="{name}" value="{attr(value)}"/>\n'
    return style("gm_btn_style", card) + style("treenode_checkbox_style", dot)


def game_mode_page():
    view_tab = (f'style="device_tab" height="32" width="200" resourcetext="true" group="gm_view_tab" '
                f'textcolor="{DIM}"')
    return f'''      <VerticalLayout name="game_mode_page" inset="16,4,16,4" childpadding="4">
        <HorizontalLayout name="gm_view_tabs" height="32" childpadding="8">
          <Option name="Hardware_gm_tab_option" text="gm_hardware_tab_text" selected="true" {view_tab}/>
          <Option name="Software_gm_tab_option" text="gm_software_tab_text" {view_tab}/>
          <Option name="Q740_gm_tab_option" text="gm_Q740library_text" visible="false" enabled="false" bindtablayoutname="krevo_gm_page_bar_tab" bindtabindex="2" {view_tab}/>
        </HorizontalLayout>
        <TabLayout name="krevo_gm_page_bar_tab">
          <HorizontalLayout name="krevo_Hardware_gm_bar" height="164" childpadding="13"/>
          <VerticalLayout childpadding="4">
            <HorizontalLayout name="krevo_gm_page_bar" height="16"/>
            <TabLayout name="krevo_gm_bar"/>
          </VerticalLayout>
          <VerticalLayout childpadding="4">
            <HorizontalLayout name="krevo_gm_Q740_page_bar" height="16"/>
            <TabLayout name="krevo_Q740_gm_bar"/>
          </VerticalLayout>
        </TabLayout>
      </VerticalLayout>
'''


def main_layout():
    def icon(name):
        return (f'foreimage="file=&apos;image/{name}.png&apos; dest=&apos;4,4,28,28&apos;" '
                f'hotforeimage="file=&apos;image/{name}_hot.png&apos; dest=&apos;4,4,28,28&apos;"')
    title_buttons = "".join(
        f'      <Button name="{n}" width="32" height="32" tooltip="{n}_tip" resourcetext="true" {icon(i)} '
        f'style="{s}"{v}/>\n'
        for n, i, s, v in [("gamemodebtn", "back", "title_button", ' visible="false"'),
                           ("cloudbtn", "cloud", "title_button", ""), ("vigiloxasbtn", "advisor", "title_button", ""),
                           ("skinbtn", "skin", "title_button", ""), ("setbtn", "settings", "title_button", ""),
                           ("minbtn", "minimise", "title_button", ""),
                           ("maxbtn", "maximise", "title_button", ' visible="false"'),
                           ("restorebtn", "restore", "title_button", ' visible="false"'),
                           ("closebtn", "close", "close_button", "")])
    # The power row of the mouse (page 0) and of the mouse pad (page 1).
    power_row = (f'      <MpDevicePower height="32" inset="16,4,16,4">\n'
                 f'        <HorizontalLayout name="device_power_Layout" childpadding="8" visible="false">\n'
                 f'          <Control name="device_wuxian_logo" width="24" height="24" visible="false"/>\n'
                 f'          <Label name="device_power_value" width="48" textcolor="{TEXT}"/>\n'
                 f'          <Progress name="device_Power_progress" width="96" height="8" padding="0,8,0,0" min="0" '
                 f'max="100" bkcolor="{ACCENT}" forecolor="{LINE}"/>\n'
                 f'          <Control name="device_power_status" width="24" height="24"/>\n'
                 f'          <Control name="device_phone_type" width="24" height="24"/>\n'
                 f'        </HorizontalLayout>\n'
                 f'      </MpDevicePower>\n')
    # The tabs of the device pages (the device bar's entries choose them too), named by kind.
    device_tabs = "".join(
        f'      <Option name="{n}" text="{k}_device_name_text" resourcetext="true" group="device_tabs" width="64" '
        f'font="8" style="device_tab"/>\n'
        for n, k in [("ms_tab", "ms"), ("kb_tab", "kb"), ("mp_tab", "hard_mp"), ("hd_tab", "hd"), ("hub_tab", "hub")])
    # Hidden buttons that switch every window to a DPI: by the number in the name, or in the user data.
    dpi_tests = "".join(f'      <Button name="DPI_TEST_BUTTON_{d}" visible="false"/>\n' for d in (96, 120, 144, 168, 192))
    dpi_tests += '      <Button name="dpi_btn" userdata="96" visible="false"/>\n'
    # The device-picture placeholders carry no name: it would replace the picture panel's own.
    body = f'''<Window size="800,572" caption="0,0,0,48" roundcorner="6,6">
  <Font id="0" name="DejaVu Sans" size="15" default="true"/>
  <Font id="4" name="DejaVu Sans" size="16"/>
  <Font id="8" name="DejaVu Sans" size="12"/>
  <Style name="title_button" value="textcolor=&quot;{DIM}&quot; hottextcolor=&quot;{TEXT}&quot; hotbkcolor=&quot;{PANEL_HOT}&quot; pushedbkcolor=&quot;{LINE}&quot; disabledtextcolor=&quot;{LINE}&quot; borderround=&quot;6,6&quot;"/>
  <Style name="close_button" value="textcolor=&quot;{DIM}&quot; hottextcolor=&quot;{TEXT}&quot; hotbkcolor=&quot;#FFE5484D&quot; pushedbkcolor=&quot;#FFB5383D&quot; borderround=&quot;6,6&quot;"/>
  <Style name="action_button" value="bkcolor=&quot;{ACCENT}&quot; hotbkcolor=&quot;{ACCENT_HOT}&quot; pushedbkcolor=&quot;#FF229A8F&quot; disabledbkcolor=&quot;{LINE}&quot; textcolor=&quot;{BG}&quot; borderround=&quot;6,6&quot;"/>
  <Style name="led_key" value="bkcolor=&quot;{PANEL_HOT}&quot; hotbkcolor=&quot;{LINE}&quot; pushedbkcolor=&quot;{ACCENT}&quot; disabledbkcolor=&quot;{PANEL}&quot; bordersize=&quot;1&quot; bordercolor=&quot;{LINE}&quot; borderround=&quot;3,3&quot; lightimage=&quot;file=&apos;image/devpage_key_light.png&apos; corner=&apos;5,5,5,5&apos;&quot;"/>
  <Style name="device_tab" value="textcolor=&quot;{DIM}&quot; selectedtextcolor=&quot;{TEXT}&quot; hotbkcolor=&quot;{PANEL_HOT}&quot; selectedbkcolor=&quot;{PANEL_HOT}&quot; borderround=&quot;6,6&quot;"/>
{game_mode_styles()}  <VerticalLayout name="root" bkcolor="{BG}">
    <HorizontalLayout name="title_bar" height="48" bkcolor="{PANEL}" inset="16,8,8,8" childpadding="4">
      <Label name="title_label" text="app_title" resourcetext="true" font="4" textcolor="{TEXT}"/>
      <Label name="gm_name_label" width="160" textcolor="{ACCENT}" visible="false"/>
{title_buttons}    </HorizontalLayout>
    <HorizontalLayout name="device_select_layout" height="64" bkcolor="{PANEL}" inset="16,8,16,8" childpadding="8" hscrollbar="true"/>
    <HorizontalLayout name="status_row" height="32" inset="16,4,16,4" childpadding="8">
      <Label name="No_device_Link" text="no_device_text" resourcetext="true" textcolor="{DIM}"/>
      <Button name="nodevice_ok_btn" text="msgbox_confirm" resourcetext="true" width="56" style="title_button"/>
{device_tabs}      <Progress name="setting_progress" width="120" height="8" visible="false" bkcolor="{LINE}" forecolor="{ACCENT}"/>
      <Button name="tongbu_btn" width="24" height="24" tooltip="synchro_text" resourcetext="true" visible="false" normalimage="file=&apos;image/synchro.png&apos;" hotimage="file=&apos;image/synchro_hot.png&apos;" disabledimage="file=&apos;image/synchro_disabled.png&apos;"/>
      <CheckBox name="control_light_status" width="200" text="control_light_label" resourcetext="true" align="left" tooltip="control_light_text" textcolor="{DIM}" selectedtextcolor="{ACCENT}"/>
      <Label name="str_test" visible="false"/>
{dpi_tests}    </HorizontalLayout>
    <TabLayout name="krevo_device_power_switch" height="32">
{power_row}{power_row}    </TabLayout>
    <Label name="special_gm_top" float="true" pos="701,0,799,48" visible="false"/>
    <TabLayout name="krevo_bar">
{game_mode_page()}      <TabLayout name="krevo_device_switch">
        <HorizontalLayout name="mouse_page" inset="16,8,16,8" childpadding="16">
          <krevo_ms_UI/>
          <TabLayout name="ms_settings" selectedid="3">
            <MS_Key_UI/>
            <MS_Deng_UI/>
            <MS_Macro_UI/>
            <MS_DPI_UI/>
          </TabLayout>
        </HorizontalLayout>
        <VerticalLayout name="keyboard_page" inset="16,8,16,8" childpadding="8">
          <krevo_kb_UI/>
          <TabLayout name="kb_settings">
            <kb_Key_UI/>
            <kb_Deng_UI/>
            <kb_Macro_UI/>
          </TabLayout>
        </VerticalLayout>
        <HorizontalLayout name="pad_page" inset="16,8,16,8" childpadding="16">
          <krevo_mp_UI/>
          <MP_deng_UI/>
        </HorizontalLayout>
        <HorizontalLayout name="headset_page" inset="16,8,16,8">
          <krevo_headset_UI/>
        </HorizontalLayout>
        <HorizontalLayout name="hub_page" inset="16,8,16,8">
          <krevo_hub_UI/>
        </HorizontalLayout>
      </TabLayout>
    </TabLayout>
  </VerticalLayout>
</Window>
'''
    write("main.xml", body)

# ---- Device pages (XML/DeviceXml): the pages the device objects are built from ----
# Every page's root is the device class; its select panel holds one "DeviceKeyButton" per key
# ("key_N") and per LED (user data "light_M"). The device pictures are drawn by
# programs/draw_skin_pictures.cpp at the sizes given here.
KEY_LIGHT = "file='image/devpage_key_light.png' corner='5,5,5,5'"
# The button that puts a page's settings back to the defaults (it asks first where that is the rule).
DEFAULT_BUTTON = '<Button name="{name}" text="default_text" width="120" style="devpage_button"/>'
LED_LIGHT = "file='image/devpage_led_light.png'"


def attr(value):
    return value.replace("&", "&amp;").replace('"', "&quot;").replace("'", "&apos;")


def page_styles():
    check = "file='image/devpage_check{}.png' dest='0,4,16,20'"
    thumb = "file='image/devpage_thumb{}.png'"
    styles = {
        "devpage_key": f'bkcolor="{PANEL_HOT}" hotbkcolor="{LINE}" pushedbkcolor="{ACCENT}" disabledbkcolor="{PANEL}" '
                       f'bordersize="1" bordercolor="{LINE}" hotbordercolor="{ACCENT}" borderround="4,4" '
                       f'lightimage="{KEY_LIGHT}"',
        "devpage_led": f'bkcolor="{LINE}" hotbordercolor="{ACCENT_HOT}" bordersize="1" bordercolor="{BG}" '
                       f'borderround="6,6" lightimage="{LED_LIGHT}"',
        "devpage_title": f'height="24" font="4" textcolor="{TEXT}" resourcetext="true"',
        "devpage_label": f'height="24" textcolor="{DIM}" resourcetext="true"',
        "devpage_value": f'width="40" height="24" align="right" textcolor="{TEXT}"',
        "devpage_option": f'height="28" textcolor="{DIM}" hottextcolor="{TEXT}" selectedtextcolor="{BG}" '
                          f'hotbkcolor="{PANEL_HOT}" selectedbkcolor="{ACCENT}" bordersize="1" bordercolor="{LINE}" '
                          f'borderround="6,6" align="center" resourcetext="true"',
        "devpage_check": f'height="24" textcolor="{DIM}" hottextcolor="{TEXT}" selectedtextcolor="{ACCENT}" '
                         f'textpadding="22,0,0,0" align="left" resourcetext="true" '
                         f'normalimage="{check.format("")}" selectedimage="{check.format("_on")}"',
        "devpage_slider": f'height="20" thumbsize="12,16" bkcolor="{LINE}" forecolor="{ACCENT}" '
                          f'thumbimage="{thumb.format("")}" thumbhotimage="{thumb.format("_hot")}" '
                          f'thumbpushedimage="{thumb.format("_hot")}"',
        "devpage_card": f'bkcolor="{PANEL}" bordersize="1" bordercolor="{LINE}" borderround="6,6" '
                        f'inset="12,8,12,8" childpadding="4"',
        "devpage_button": f'height="28" textcolor="{TEXT}" bkcolor="{PANEL_HOT}" hotbkcolor="{LINE}" '
                          f'pushedbkcolor="{ACCENT}" disabledtextcolor="{DIM}" borderround="6,6" resourcetext="true"',
    }
    return "".join(f'  <Style name="{n}" value="{attr(v)}"/>\n' for n, v in styles.items())


def stem(file):
    return os.path.splitext(file)[0]


def page(root_class, body):
    return (f'<Window>\n{page_styles()}  <{root_class} name="device_page" bkcolor="{BG}" inset="16,8,16,8" '
            f'childpadding="16">\n{body}  </{root_class}>\n</Window>\n')


def devkey(name, x, y, w, h, light=None, extra=""):
    user = f' userdata="light_{light}"' if light is not None else ""
    return (f'<DeviceKeyButton name="{name}"{user} float="true" pos="{x},{y},{x + w},{y + h}" '
            f'style="devpage_key"{extra}/>')


def devled(n, cx, cy, extra=""):
    return (f'<DeviceKeyButton name="light_{n}" userdata="light_{n}" float="true" '
            f'pos="{cx - 6},{cy - 6},{cx + 6},{cy + 6}" style="devpage_led"{extra}/>')


def select_panel(name, picture, w, h, children, indent="    ", picture_size=None):
    pw, ph = picture_size or (w, h)
    image = attr(f"file='image/{picture}' dest='0,0,{pw},{ph}'")
    return (f'{indent}<SelectPanel name="{name}" width="{w}" height="{h}" bkimage="{image}">\n' +
            "".join(f"{indent}  {c}\n" for c in children) + f"{indent}</SelectPanel>\n")


def label(key, style="devpage_label", extra=""):
    return f'<Label text="{key}" style="{style}"{extra}/>'


def slider(name, lo, hi, extra=""):
    return f'<Slider name="{name}" style="devpage_slider" min="{lo}" max="{hi}" value="{lo}"{extra}/>'


def hrow(*children, height=24, padding=8, extra=""):
    return (f'<HorizontalLayout height="{height}" childpadding="{padding}"{extra}>' + "".join(children) +
            "</HorizontalLayout>")


def card(title, rows, extra="", indent="      ", title_extra=""):
    inner = "".join(f"{indent}  {r}\n" for r in rows)
    head = label(title, "devpage_title")
    if title_extra:
        head = hrow(head, title_extra, height=28)
    return (f'{indent}<VerticalLayout style="devpage_card"{extra}>\n{indent}  {head}\n'
            f"{inner}{indent}</VerticalLayout>\n")


# Option groups live in the window's paint manager, which holds every device page: each page's
# groups carry the page's name so that choosing on one page leaves the others alone.
def options(prefix, keys, group, extra="", first=0):
    return hrow(*(f'<Option name="{prefix}{first + i}" text="{k}" group="{group}" style="devpage_option"{extra}/>'
                  for i, k in enumerate(keys)), height=28)


# Logical keys (device/keyboard_records.cpp) on the keyboard picture, in key units: (key, x, y,
# width, height). The keys without a factory code (18..20, 62) and the Japanese ones have no place
# on these layouts; their buttons are there, hidden.
KB_UNIT, KB_MARGIN = 30, 16
KB_PICTURE = (752, 228)


def keyboard_keys(iso):
    k = []

    def add(key, x, y, w=1, h=1):
        k.append((key, x, y, w, h))

    add(0, 0, 0)
    for i in range(4):
        add(1 + i, 2 + i, 0)
        add(5 + i, 6.5 + i, 0)
        add(9 + i, 11 + i, 0)
    for i, key in enumerate((13, 14, 15)):
        add(key, 15.25 + i, 0)
    for i, key in enumerate((16, 17, 18, 19)):
        add(key, 18.5 + i, 0)
    add(21, 0, 1.5)
    for i in range(12):
        add(22 + i, 1 + i, 1.5)
    add(34, 13, 1.5, 2)
    for i, key in enumerate((35, 36, 37)):
        add(key, 15.25 + i, 1.5)
    for i, key in enumerate((38, 39, 40, 41)):
        add(key, 18.5 + i, 1.5)
    add(42, 0, 2.5, 1.5)
    for i in range(12):
        add(43 + i, 1.5 + i, 2.5)
    if not iso:
        add(55, 13.5, 2.5, 1.5)
    for i, key in enumerate((56, 57, 58)):
        add(key, 15.25 + i, 2.5)
    for i, key in enumerate((59, 60, 61)):
        add(key, 18.5 + i, 2.5)
    add(119, 21.5, 2.5, 1, 2)
    add(63, 0, 3.5, 1.75)
    for i in range(11):
        add(64 + i, 1.75 + i, 3.5)
    if iso:
        add(104, 12.75, 3.5)
        add(75, 13.75, 2.5, 1.25, 2)
    else:
        add(75, 12.75, 3.5, 2.25)
    for i, key in enumerate((76, 77, 78)):
        add(key, 18.5 + i, 3.5)
    if iso:
        add(84, 0, 4.5, 1.25)
        add(102, 1.25, 4.5)
    else:
        add(84, 0, 4.5, 2.25)
    for i in range(10):
        add(85 + i, 2.25 + i, 4.5)
    add(95, 12.25, 4.5, 2.75)
    add(96, 16.25, 4.5)
    for i, key in enumerate((97, 98, 99)):
        add(key, 18.5 + i, 4.5)
    add(118, 21.5, 4.5, 1, 2)
    for key, x, w in ((105, 0, 1.25), (106, 1.25, 1.25), (107, 2.5, 1.25), (108, 3.75, 6.25), (109, 10, 1),
                      (125, 11, 1), (110, 12, 1), (111, 13, 1), (112, 14, 1)):
        add(key, x, 5.5, w)
    for i, key in enumerate((113, 114, 115)):
        add(key, 15.25 + i, 5.5)
    add(116, 18.5, 5.5, 2)
    add(117, 20.5, 5.5)
    for i in range(5):  # the macro keys left of the main block
        add(120 + i, -1.5, 1.5 + i)
    return k


def keyboard_panel(variant, iso):
    placed = keyboard_keys(iso)
    buttons = []
    for key, x, y, w, h in placed:
        px = KB_MARGIN + round((x + 1.5) * KB_UNIT) + 2
        py = KB_MARGIN + round(y * KB_UNIT) + 2
        buttons.append(devkey(f"key_{key}", px, py, round(w * KB_UNIT) - 4, round(h * KB_UNIT) - 4, key))
    shown = {k[0] for k in placed}
    for key in range(126):
        if key not in shown:
            buttons.append(devkey(f"key_{key}", 0, 0, 1, 1, key, ' visible="false"'))
    return select_panel(f"keyboard_device_key_light_{variant}", "device_keyboard.png", *KB_PICTURE, buttons, "      ")


def keyboard_page(file, variants):
    pictures = "".join(keyboard_panel(v, iso) for v, iso in enumerate(variants))
    rates = [f"devpage_rate_{r}" for r in (125, 250, 500, 1000)]
    delays = [f"devpage_delay_{i}" for i in range(4)]
    # Two rows of rates leave the keys' card room for its texts in every language; the default
    # button and the delay shown share the title rows, so the cards fit under the tallest picture.
    group = f"{stem(file)}_polling"
    polling = card("devpage_polling", [options("polling_rate_option_", rates[:2], group, ' font="8"'),
                                       options("polling_rate_option_", rates[2:], group, ' font="8"', first=2)],
                   ' width="176"')
    keys = card("devpage_kb_keys", [f'<CheckBox name="{n}" text="{k}" style="devpage_check"/>'
                                    for n, k in (("winlockflag_option", "devpage_win_lock"),
                                                 ("wflag_option", "devpage_w_flag"),
                                                 ("6flag_option", "devpage_6key"))], ' width="280"',
                title_extra=DEFAULT_BUTTON.format(name="default_btn").replace('width="120"', 'width="96"'))
    repeat = card("devpage_repeat", [
        hrow(label("devpage_repeat_rate", extra=' width="88"'), slider("repeat_rate_slider", 0, 31, ' padding="0,2,0,2"')),
        options("repeat_delay_check_", delays, f"{stem(file)}_repeat_delay", ' font="8"'),
        hrow(f'<RichEdit name="repeat_input_richedit" height="28" bkcolor="{BG}" bordersize="1" bordercolor="{LINE}" '
             f'focusbordercolor="{ACCENT}" textcolor="{TEXT}" borderround="3,3" inset="6,4,6,4"/>',
             '<Button name="reset_repeat_btn" text="devpage_clear" width="72" style="devpage_button"/>', height=28)],
                  title_extra=f'<Label name="repeat_delay_time_label1" width="170" align="right" textcolor="{DIM}"/>')
    body = (f'    <VerticalLayout childpadding="8">\n'
            f'      <TabLayout name="keyboard_device_key_layout" width="{KB_PICTURE[0]}" height="{KB_PICTURE[1]}">\n'
            f'{pictures}      </TabLayout>\n'
            f'      <HorizontalLayout childpadding="8">\n{polling}{keys}{repeat}      </HorizontalLayout>\n'
            f'      <Label name="text_test" visible="false" resourcetext="true"/>\n'
            f'    </VerticalLayout>\n')
    write_page(file, page("ZolvarisKeyboardDevice", body))


# The mouse picture: the shell seen from above with its buttons, the side buttons on a plate left
# of it, the LEDs along both flanks (0..5 left front to back, 6..11 right back to front, as the
# running light pairs them) and round the back; the LED the logo shows sits on the palm.
MS_PICTURE = (300, 320)


def mouse_keys(count):
    keys = [(0, 100, 34, 62, 80), (1, 178, 34, 62, 80), (2, 164, 44, 12, 36), (3, 84, 130, 10, 32),
            (4, 84, 168, 10, 32), (5, 162, 88, 16, 12), (6, 162, 104, 16, 12), (7, 162, 124, 16, 14)]
    for i in range(12):
        keys.append((8 + i, 12 + (i % 3) * 22, 120 + (i // 3) * 24, 20, 22))
    return [k for k in keys if k[0] < count]


def mouse_leds(count, selected):
    spots = {}
    for i in range(6):
        spots[i] = (108, 150 + i * 24)
        spots[11 - i] = (232, 150 + i * 24)
    for i in range(7):
        spots[12 + i] = (122 + i * 16, 296 - abs(3 - i) * 4)
    logo = selected if 0 <= selected < count else 0
    spots[logo] = (170, 226)
    return [devled(n, *spots[n], ' tooltip="logo"' if n == logo else "") for n in range(count)]


def mouse_page(file, key_count, led_count, selected):
    children = []
    if key_count > 8:  # the side buttons' plate sits under them
        children.append(f'<Control float="true" pos="6,112,78,222" bkcolor="{PANEL}" bordersize="1" '
                        f'bordercolor="{LINE}" borderround="6,6"/>')
    children += [devkey(f"key_{k}", x, y, w, h) for k, x, y, w, h in mouse_keys(key_count)]
    children += mouse_leds(led_count, selected)
    children.append(label("devpage_key_info", "devpage_title", ' float="true" pos="320,0,736,24"'))
    children.append(f'<List name="device_setkeyinfo_list" float="true" pos="320,32,736,316" bkcolor="{PANEL}" '
                    f'bordersize="1" bordercolor="{LINE}" borderround="6,6" inset="8,4,8,4" vscrollbar="true" '
                    f'itemtextcolor="{TEXT}" itemhotbkcolor="{PANEL_HOT}"/>')
    stages = "".join(
        "        " + hrow(
            f'<CheckBox name="DPI_enable_check_{n}" text="devpage_dpi_stage_{n + 1}" width="96" style="devpage_check" padding="0,6,0,6"/>',
            f'<Button name="dpi_btn_{n}" width="20" height="20" padding="0,6,0,6" borderround="10,10" '
            f'bordersize="1" bordercolor="{LINE}" bkcolor="{ACCENT}"/>',
            slider(f"DPI_slider_{n}", 100, 16000, ' padding="0,8,0,8"'),
            f'<Edit name="DPI_edit_{n}" width="72" height="28" padding="0,4,0,4" bkcolor="{BG}" bordersize="1" bordercolor="{LINE}" '
            f'focusbordercolor="{ACCENT}" borderround="3,3" textcolor="{TEXT}" textpadding="6,0,6,0" '
            f'numberonly="true" maxchar="5"/>',
            height=36, extra=f' name="DPI_layout_{n}"') + "\n" for n in range(5))
    rates = [f"devpage_rate_{r}" for r in (125, 250, 500, 1000, 2000)]

    def setting(key, name, hi):
        return hrow(label(key, extra=' width="200"'), slider(name, 0, hi, ' width="280" padding="0,2,0,2"'))

    tabs = "".join(f'<Option name="mouse_device_seting_option_{i}" text="{k}" width="128" group="{stem(file)}_tabs" '
                   f'style="devpage_option"{" selected=" + chr(34) + "true" + chr(34) if i == 0 else ""}/>'
                   for i, k in enumerate(("devpage_tab_keys", "devpage_tab_dpi", "devpage_tab_performance")))
    body = (f'    <VerticalLayout childpadding="8">\n'
            f'      <HorizontalLayout name="mouse_option_layout" height="28" childpadding="8">{tabs}</HorizontalLayout>\n'
            f'      <TabLayout name="mouse_device_seting_layout">\n'
            f'{select_panel("mouse_device_key_light", "device_mouse.png", 768, MS_PICTURE[1], children, "        ", MS_PICTURE)}'
            f'        <VerticalLayout style="devpage_card" childpadding="8">\n'
            f'          {label("devpage_dpi_title", "devpage_title")}\n{stages}'
            f'        </VerticalLayout>\n'
            f'        <VerticalLayout style="devpage_card" childpadding="10">\n'
            f'          {label("devpage_polling", "devpage_title")}\n'
            f'          {options("polling_rate_option_", rates, f"{stem(file)}_polling", chr(32) + "width=" + chr(34) + "96" + chr(34))}\n'
            f'          {setting("devpage_pointer_speed", "pointer_speed_slider", 9)}\n'
            f'          <CheckBox name="pointer_precision_check" text="devpage_pointer_precision" style="devpage_check"/>\n'
            f'          {setting("devpage_scroll_speed", "scroll_speed_slider", 9)}\n'
            f'          <CheckBox name="scrolls_page_check" text="devpage_scroll_page" style="devpage_check"/>\n'
            f'          {setting("devpage_double_click", "double_click_slider", 10)}\n'
            f'          {DEFAULT_BUTTON.format(name="default_btn")}\n'
            f'        </VerticalLayout>\n'
            f'      </TabLayout>\n'
            f'      <Label name="text_test" visible="false" resourcetext="true"/>\n'
            f'    </VerticalLayout>\n')
    write_page(file, page("ZolvarisMouseDevice", body))


def side_card(title, w, h):
    return card(title, [label("devpage_select_hint", extra=' height="60" wordbreak="true" valign="top"')],
                f' width="{w}" height="{h}"', "    ")


def pad_page(file, led_count):
    w, h = 560, 260
    # The LEDs round the pad's edge, clockwise from the top left corner.
    a, b = w - 40, h - 40
    spots = []
    for n in range(led_count):
        d = n * 2 * (a + b) / led_count
        if d < a:
            spots.append((20 + d, 20))
        elif d < a + b:
            spots.append((w - 20, 20 + d - a))
        elif d < 2 * a + b:
            spots.append((w - 20 - (d - a - b), h - 20))
        else:
            spots.append((20, h - 20 - (d - 2 * a - b)))
    leds = [devled(n, round(x), round(y)) for n, (x, y) in enumerate(spots)]
    body = select_panel("device_key_light", "device_pad.png", w, h, leds) + side_card("devpage_pad_title", 192, h)
    write_page(file, page("ZolvarisMousePadDevice", body))


def hub_page(file, led_count):
    w, h = 360, 200
    leds = [devled(n, 48 + n * 24, 150) for n in range(led_count)]
    body = select_panel("device_key_light", "device_hub.png", w, h, leds) + side_card("devpage_hub_title", 240, h)
    write_page(file, page("ZolvarisUSBDevice", body))


HS_SPEAKERS = ["C", "L", "LS", "LB", "RB", "RS", "SUB", "R"]


def headset_settings(groups, indent="    "):
    """The headset's sound settings: volumes, scenes with their bands, speakers and their place."""
    def volume(name, key):
        return hrow(label(key, extra=' width="88"'), slider(name, 0, 100, ' padding="0,2,0,2"'),
                    f'<Label name="{name}_value" style="devpage_value"/>')

    bands = "".join(f'<VerticalLayout width="30" childpadding="2"><Slider name="HZ_Slider_{i}" style="devpage_slider" hor="false" '
                    f'min="0" max="24" value="12" width="14" height="84" padding="8,0,8,0" thumbsize="14,10"/>{label(f"devpage_hs_band_{i}", extra=" height=" + chr(34) + "16" + chr(34) + " font=" + chr(34) + "8" + chr(34) + " align=" + chr(34) + "center" + chr(34))}'
                    f'</VerticalLayout>' for i in range(8))
    # The speaker places round the listener (the middle of the room).
    places = {"C": (96, 0), "L": (40, 8), "R": (152, 8), "LS": (0, 44), "RS": (192, 44), "LB": (40, 80),
              "RB": (152, 80), "SUB": (96, 80)}
    room = "".join(
        f'<CheckBox name="hs_slien_{s}_check" text="devpage_hs_speaker_{s}" float="true" '
        f'pos="{places[s][0]},{places[s][1]},{places[s][0] + 56},{places[s][1] + 24}" style="devpage_check" font="8"/>'
        for s in HS_SPEAKERS)
    inner = indent + "    "
    volumes = card("devpage_hs_volume", [
        volume("hs_master_slider", "devpage_hs_master"), volume("hs_left_slider", "devpage_hs_left"),
        volume("hs_right_slider", "devpage_hs_right"), volume("hs_mic_vol_slider", "devpage_hs_mic"),
        '<CheckBox name="hs_ENC_OnorOff_check" text="devpage_hs_enc" style="devpage_check"/>',
        '<CheckBox name="hs_virtual_check" text="devpage_hs_virtual" style="devpage_check"/>'], "", inner)
    # Six scenes, in two rows of three.
    scene_names = [f"devpage_hs_scene_{i}" for i in range(6)]
    scene_rows = [hrow(*(f'<Option name="hs_scenes_btn_{i}" text="{scene_names[i]}" group="{groups}_scenes" '
                         f'style="devpage_option" height="24" font="8"/>' for i in range(r, r + 3)), height=24)
                  for r in (0, 3)]
    scenes = card("devpage_hs_scene", scene_rows + [hrow(bands, height=104, padding=0)], ' width="264"', inner)
    speakers = card("devpage_hs_speakers", [
        options("hs_slien_check_", [f"devpage_hs_speaker_{s}" for s in HS_SPEAKERS], f"{groups}_speakers", ' font="8"'),
        f'<Container height="104">{room}</Container>'], ' width="300"', inner)
    position = card("devpage_hs_position", [
        hrow(label("devpage_hs_distance", extra=' width="72"'), slider("hs_LB_slider", 0, 100, ' padding="0,2,0,2"')),
        hrow(label("devpage_hs_angle", extra=' width="72"'), slider("hs_ANGLE_slider", 0, 100, ' padding="0,2,0,2"')),
        DEFAULT_BUTTON.format(name="hs_all_default_btn")], "", inner)
    return (f'{indent}<VerticalLayout childpadding="8">\n'
            f'{indent}  <HorizontalLayout childpadding="8" height="224">\n{volumes}{scenes}{indent}  </HorizontalLayout>\n'
            f'{indent}  <HorizontalLayout childpadding="8" height="180">\n{speakers}{position}{indent}  </HorizontalLayout>\n'
            f'{indent}</VerticalLayout>\n')


def headset_page(file, led_count):
    w, h = 224, 260
    leds = [devled(n, 40 + n * 144, 150) for n in range(led_count)]
    body = select_panel("device_key_light", "device_headset.png", w, h, leds) + headset_settings(stem(file))
    write_page(file, page("ZolvarisUSBDevice", body))


# ---- The main window's own settings pages (sub-layouts of main.xml, "krevo_" names) ----
# Their option groups carry "main_" so that the device pages' groups of the same window stay apart.
KB_RATES = [f"devpage_rate_{r}" for r in (125, 250, 500, 1000)]
MS_RATES = KB_RATES + ["devpage_rate_2000"]


def sub_layout(root):
    return f'<Window>\n{page_styles()}{root}</Window>\n'


def main_keyboard_settings():
    delays = [f"devpage_delay_{i}" for i in range(4)]
    polling = card("devpage_polling", [options("krevo_kb_polling_rate_option_", KB_RATES, "main_kb_polling",
                                               ' font="8"')], ' width="232"', "    ")
    keys = card("devpage_kb_keys", [f'<CheckBox name="{n}" text="{k}" style="devpage_check"/>'
                                    for n, k in (("krevo_winflag_option", "devpage_win_lock"),
                                                 ("krevo_wflag_option", "devpage_w_flag"),
                                                 ("krevo_key6flag_option", "devpage_6key"))] +
                [DEFAULT_BUTTON.format(name="krevo_keyboard_default_btn")], ' width="252"', "    ")
    repeat = card("devpage_repeat", [
        hrow(label("devpage_repeat_rate", extra=' width="96"'),
             slider("krevo_kb_repeat_slider", 0, 31, ' padding="0,2,0,2"')),
        options("krevo_kb_repeat_delay_option_", delays, "main_kb_repeat_delay", ' font="8"'),
        f'<Label name="repeat_delay_time_label" height="20" textcolor="{DIM}"/>',
        hrow(f'<RichEdit name="krevo_kb_Repeat_input" height="28" bkcolor="{BG}" bordersize="1" bordercolor="{LINE}" '
             f'focusbordercolor="{ACCENT}" textcolor="{TEXT}" borderround="3,3" inset="6,4,6,4"/>',
             '<Button name="krevo_kb_Reset_Repeat_btn" text="devpage_clear" width="72" style="devpage_button"/>',
             height=28)], "", "    ")
    write("keyboard_key.xml", sub_layout(
        f'  <HorizontalLayout name="kb_key_panel" childpadding="8">\n{polling}{keys}{repeat}  </HorizontalLayout>\n'))


def main_mouse_dpi():
    small = ' font="8"'

    def stage(n):
        return hrow(
            f'<CheckBox name="krevo_DPI_enable_check_{n}" width="20" style="devpage_check" padding="0,1,0,1"/>',
            f'<Control name="krevoms_DPIlank_{n}" width="12" height="12" padding="0,7,0,7" bkcolor="{LINE}" '
            f'borderround="6,6"/>',
            hrow(slider(f"krevo_DPI_slider_{n}", 200, 6500, ' padding="0,3,0,3"'),
                 f'<Edit name="krevo_DPI_edit_{n}" width="60" height="26" bkcolor="{BG}" bordersize="1" '
                 f'bordercolor="{LINE}" focusbordercolor="{ACCENT}" borderround="3,3" textcolor="{TEXT}" '
                 f'textpadding="6,0,6,0" numberonly="true" maxchar="5"/>',
                 height=26, extra=f' name="krevo_DPI_layout_{n}"'),
            height=26)

    def setting(key, name, hi):
        return hrow(label(key, extra=f' width="128"{small}'), slider(name, 0, hi, ' padding="0,1,0,1"'), height=22)

    def check(name, key):
        return f'<CheckBox name="{name}" text="{key}" style="devpage_check" height="22"{small}/>'

    rows = ([label("devpage_dpi_title", "devpage_title", ' height="20"')] + [stage(n) for n in range(5)] +
            [hrow(label("devpage_polling", extra=f' width="80"{small}'),
                  *(f'<Option name="krevo_polling_rate_option_{i}" text="{k}" group="main_ms_polling" '
                    f'style="devpage_option" height="26"{small}/>' for i, k in enumerate(MS_RATES)),
                  height=26, padding=4),
             setting("devpage_pointer_speed", "krevo_pointer_speed_slider", 9),
             check("krevo_pointer_precision_check", "devpage_pointer_precision"),
             setting("devpage_scroll_speed", "krevo_scroll_speed_slider", 9),
             check("krevo_scrolls_page_check", "devpage_scroll_page"),
             setting("devpage_double_click", "krevo_double_click_slider", 10)])
    body = "".join(f"    {r}\n" for r in rows)
    write("Mouse_DPI.xml", sub_layout(
        f'  <VerticalLayout name="ms_dpi_panel" style="devpage_card" childpadding="6">\n{body}  </VerticalLayout>\n'))


def device_pages():
    # Key count, LED count and the logo's LED of each mouse row of the device table.
    mouse_page("mousedevice.xml", 6, 1, -1)
    for file, leds, selected in (("RMV.xml", 19, 9), ("RLV.xml", 12, 0), ("RLM.xml", 15, 9), ("RLN.xml", 19, 9),
                                 ("RLS.xml", 19, 9)):
        mouse_page(file, 20, leds, selected)
    for file in ("keyboarddevice.xml", "T52.xml", "TQH.xml"):
        keyboard_page(file, [False])
    keyboard_page("T41-US.xml", [False, True])  # the model picks its picture by a byte of its block
    pad_page("mousepaddevice.xml", 15)
    headset_page("hddevice.xml", 1)
    hub_page("hubdevice.xml", 12)


# ---- The device function editor and the value-key picker ----
# Both are made at 800 x 572; the function options are one radio group across the three key pages.
def editor_styles():
    check = "file='image/devpage_check{}.png' dest='0,6,16,22'"
    icon = "file='image/{}.png' dest='4,4,28,28'"
    styles = {
        "title_button": f'width="32" height="32" textcolor="{DIM}" hotbkcolor="{PANEL_HOT}" pushedbkcolor="{LINE}" '
                        f'borderround="6,6"',
        "close_button": f'width="32" height="32" hotbkcolor="#FFE5484D" pushedbkcolor="#FFB5383D" borderround="6,6" '
                        f'foreimage="{icon.format("close")}" hotforeimage="{icon.format("close_hot")}"',
        "tab_option": f'width="132" height="32" font="0" textcolor="{DIM}" hottextcolor="{TEXT}" '
                      f'selectedtextcolor="{TEXT}" hotbkcolor="{PANEL_HOT}" selectedbkcolor="{PANEL_HOT}" '
                      f'borderround="6,6" resourcetext="true"',
        "page_option": f'height="32" textcolor="{DIM}" hottextcolor="{TEXT}" selectedtextcolor="{BG}" '
                       f'hotbkcolor="{PANEL_HOT}" selectedbkcolor="{ACCENT}" borderround="6,6" align="left" '
                       f'textpadding="12,0,8,0" resourcetext="true"',
        "function_option": f'width="112" height="32" textcolor="{TEXT}" hottextcolor="{TEXT}" selectedtextcolor="{BG}" '
                           f'bkcolor="{PANEL}" hotbkcolor="{PANEL_HOT}" selectedbkcolor="{ACCENT}" '
                           f'disabledtextcolor="{DIM}" bordersize="1" bordercolor="{LINE}" borderround="6,6" '
                           f'font="8" wordbreak="true" textpadding="6,0,6,0" resourcetext="true"',
        "modifier_check": f'width="84" height="28" textcolor="{DIM}" hottextcolor="{TEXT}" selectedtextcolor="{ACCENT}" '
                          f'textpadding="22,0,0,0" align="left" font="8" resourcetext="true" '
                          f'normalimage="{check.format("")}" selectedimage="{check.format("_on")}"',
        "section_label": f'height="20" textcolor="{DIM}" font="8" resourcetext="true"',
        "value_edit": f'width="88" height="32" bkcolor="{BG}" bordersize="1" bordercolor="{LINE}" '
                      f'focusbordercolor="{ACCENT}" borderround="3,3" textcolor="{TEXT}" textpadding="8,0,8,0" '
                      f'numberonly="true" maxchar="5" resourcetext="true"',
        "macro_name_style": f'height="30" textcolor="{TEXT}" hottextcolor="{TEXT}" selectedtextcolor="{ACCENT}" '
                            f'textpadding="26,0,8,0" align="left" group="devset_macro_names" '
                            f'normalimage="{check.format("")}" selectedimage="{check.format("_on")}"',
        "ok_button": f'width="132" height="36" text="devset_ok" resourcetext="true" bkcolor="{ACCENT}" '
                     f'hotbkcolor="{ACCENT_HOT}" pushedbkcolor="#FF229A8F" textcolor="{BG}" borderround="6,6"',
        "value_option": f'width="136" height="36" textcolor="{TEXT}" selectedtextcolor="{BG}" bkcolor="{PANEL}" '
                        f'hotbkcolor="{PANEL_HOT}" selectedbkcolor="{ACCENT}" bordersize="1" bordercolor="{LINE}" '
                        f'borderround="6,6" group="key_values" resourcetext="true"',
        # The lighting tab: effect rows, swatches, the step rows and the setting controls.
        "checkBox3_style": f'height="30" selectedtextcolor="{ACCENT}" textpadding="26,0,8,0" align="left" '
                           f'group="devset_light_names" resourcetext="true" '
                           f'normalimage="{check.format("")}" selectedimage="{check.format("_on")}"',
        "checkBox4_style": f'height="30" selectedtextcolor="{ACCENT}" textpadding="26,0,8,0" align="left" '
                           f'group="devset_area_light_names" resourcetext="true" '
                           f'normalimage="{check.format("")}" selectedimage="{check.format("_on")}"',
        "swatch_style": f'width="28" height="28" bordersize="1" bordercolor="{LINE}" borderround="6,6" '
                        f'selectedforeimage="{SWATCH_RING}"',
        "small_swatch_style": f'width="20" height="20" bordersize="1" bordercolor="{LINE}" borderround="4,4" '
                              f'selectedforeimage="{SMALL_SWATCH_RING}"',
        "animaction_color_style": f'width="20" height="20" padding="4,5,4,5" borderround="4,4" '
                                  f'userdata="{CYCLE_PICTURE}"',
        "animaction_name_style": f'textcolor="{TEXT}" textpadding="8,0,8,0" resourcetext="true"',
        "animaction_label_text_style": f'textcolor="{ACCENT}" textpadding="8,0,8,0" resourcetext="true"',
        "light_check": f'height="24" width="200" textcolor="{DIM}" hottextcolor="{TEXT}" selectedtextcolor="{ACCENT}" '
                       f'disabledtextcolor="{LINE}" textpadding="22,0,0,0" align="left" font="8" resourcetext="true" '
                       f'normalimage="{check.format("")}" selectedimage="{check.format("_on")}"',
        "light_slider": f'height="20" min="0" max="29" thumbsize="12,16" bkcolor="{LINE}" forecolor="{ACCENT}" '
                        f'thumbimage="file=\'image/devpage_thumb.png\'" '
                        f'thumbhotimage="file=\'image/devpage_thumb_hot.png\'" '
                        f'thumbpushedimage="file=\'image/devpage_thumb_hot.png\'"',
        "light_button": f'height="28" textcolor="{TEXT}" bkcolor="{PANEL_HOT}" hotbkcolor="{LINE}" '
                        f'pushedbkcolor="{ACCENT}" borderround="6,6" font="8" resourcetext="true"',
        "light_label": f'width="120" textcolor="{DIM}" font="8" resourcetext="true"',
        "light_combo": f'height="28" bkcolor="{PANEL}" bordersize="1" bordercolor="{LINE}" borderround="3,3" '
                       f'textcolor="{TEXT}" textpadding="8,0,8,0" itemtextcolor="{TEXT}" itemhotbkcolor="{PANEL_HOT}" '
                       f'itemselectedbkcolor="{PANEL_HOT}"',
        "light_list": f'bkcolor="{PANEL}" bordersize="1" bordercolor="{LINE}" borderround="6,6" inset="8,4,8,4" '
                      f'vscrollbar="true" itemhotbkcolor="{PANEL_HOT}" itemselectedbkcolor="{PANEL_HOT}"',
        # The game-mode tab: its cards and the hardware slot rows.
        "m_gm_btn_style": " ".join(f'{k}="{v}"' for k, v in game_mode_card().items()
                                   if not k.startswith(("wp", "gmadd", "edittext"))) +
                          f' bordersize="4" bordercolor="{BG}"',
        "hardware_gm_list_style": f'height="30" textcolor="{TEXT}" selectedtextcolor="{ACCENT}" textpadding="26,0,8,0" '
                                  f'align="left" group="devset_gm_slots" endellipsis="true" '
                                  f'normalimage="{check.format("")}" selectedimage="{check.format("_on")}"',
        "gm_tab_label": f'width="96" height="32" textcolor="{DIM}" font="8" resourcetext="true"',
        "gm_tab_button": f'height="32" textcolor="{TEXT}" bkcolor="{PANEL}" hotbkcolor="{PANEL_HOT}" '
                         f'pushedbkcolor="{LINE}" bordersize="1" bordercolor="{LINE}" borderround="6,6" font="8" '
                         f'resourcetext="true"',
        "gm_place_option": f'width="120" height="28" textcolor="{DIM}" hottextcolor="{TEXT}" selectedtextcolor="{ACCENT}" '
                           f'textpadding="22,0,0,0" align="left" font="8" resourcetext="true" group="devset_gm_place" '
                           f'normalimage="{check.format("")}" selectedimage="{check.format("_on")}"',
    }
    return "".join(f'  <Style name="{n}" value="{attr(v)}"/>\n' for n, v in styles.items())


SWATCH_RING = "file='image/devset_swatch_ring.png' dest='0,0,28,28'"
SMALL_SWATCH_RING = "file='image/devset_swatch_ring.png' dest='0,0,20,20'"
CYCLE_PICTURE = "file='image/devset_colour_cycle.png' dest='0,0,20,20'"
# The swatch colours before any file holds the user's: the presets the reset restores.
SWATCH_PRESETS = ["FFFF0000", "FFFF7200", "FFFFF005", "FF00D70F", "FF0099FF", "FF3153FF", "FF5E01D2", "FFEE00F1",
                  "FFFF008A", "FFFFA800", "FF8DFF8D", "FF3DEFFF", "FF004891"]


def swatches(prefix, group, style="swatch_style", padding=6):
    return hrow(*(f'<Option name="{prefix}{i}" group="{group}" style="{style}" bkcolor="#{c}" selectedbkcolor="#{c}"'
                  f'{" selected=" + chr(34) + "true" + chr(34) if i == 4 else ""}/>'
                  for i, c in enumerate(SWATCH_PRESETS)), height=28, padding=padding)


def light_row(name, key, control, height=24):
    named = f' name="{name}"' if name else ""
    return (f'<HorizontalLayout{named} height="{height}" childpadding="8">'
            f'<Label text="{key}" style="light_label"/>{control}</HorizontalLayout>')


def light_combo(name, keys, extra=""):
    entries = "".join(f'<ListLabelElement text="{k}" resourcetext="true" height="23"/>' for k in keys)
    return f'<Combo name="{name}" style="light_combo"{extra}>{entries}</Combo>'


def lighting_pages():
    """The whole device's lighting page (2) and the area lighting page (4) of the function editor."""
    ind = "            "
    pallet = '<ColorPalette name="{}" height="{}"/>'
    direction = ["light_set_left_to_right_text", "light_set_right_to_left_text"]
    wide = ' width="236"'
    mode_row = hrow(light_combo("light_mode_combo", [], wide), light_combo("light_fx_combo", direction, wide),
                    height=28, padding=12)
    loop_row = hrow(light_combo("light_loop_combo", ["devset_light_repeat_count", "devset_light_repeat_forever"], wide),
                    '<Label text="devset_light_time" style="light_label"/>',
                    '<Edit name="light_action_time_edit" style="value_edit" height="28"/>', height=28, padding=8)
    step_swatches = "".join(
        f'<Option name="color_option_{i}" group="devset_step_swatches" style="small_swatch_style" bkcolor="#{c}" '
        f'selectedbkcolor="#{c}"{" selected=" + chr(34) + "true" + chr(34) if i == 4 else ""}/>'
        for i, c in enumerate(SWATCH_PRESETS))
    colour_row = (f'<HorizontalLayout name="custom_colorbutton_layout" height="28" childpadding="9" inset="0,4,0,4">'
                  f'{step_swatches}</HorizontalLayout>')
    brightness_row = light_row("custom_light_layout", "devset_light_brightness",
                               '<Slider name="light_slider" style="light_slider" value="29"/>')
    speed_row = light_row("custom_speed_layout", "devset_light_speed",
                          '<Slider name="speed_slider" style="light_slider" value="29"/>')
    steps = (f'{ind}<VerticalLayout childpadding="6">\n'
             f'{ind}  <Label text="devset_light_steps" style="section_label"/>\n'
             f'{ind}  <List name="light_animation_name" height="100" style="light_list"/>\n'
             f'{ind}  <VerticalLayout name="custom_lighteffect_layout" childpadding="6">\n'
             f'{ind}    {mode_row}\n'
             f'{ind}    {loop_row}\n'
             f'{ind}    <HorizontalLayout name="custom_colorpallet_layout" height="56">'
             f'{pallet.format("light_Color_Pallet", 56)}</HorizontalLayout>\n'
             f'{ind}    {colour_row}\n'
             f'{ind}    <CheckBox name="7color" text="devset_light_colour_cycle" style="light_check"/>\n'
             f'{ind}    {brightness_row}\n'
             f'{ind}    {speed_row}\n'
             f'{ind}  </VerticalLayout>\n'
             f'{ind}</VerticalLayout>\n')

    def settings(prefix, with_direction):
        rows = [f'<HorizontalLayout name="{prefix}_colorpallet_layout" height="120">'
                f'{pallet.format(prefix + "_light_Color_Pallet", 120)}</HorizontalLayout>',
                swatches(f"{prefix}_color_option_", f"devset_{prefix}_swatches").replace(
                    '<HorizontalLayout height="28"', f'<HorizontalLayout name="{prefix}_colorbutton_layout" height="28"', 1),
                f'<CheckBox name="{prefix}_7Color" text="devset_light_colour_cycle" style="light_check"/>',
                light_row(f"{prefix}_light_layout", "devset_light_brightness",
                          f'<Slider name="{prefix}_light_slider" style="light_slider" value="7"/>'),
                light_row(f"{prefix}_speed_layout", "devset_light_speed",
                          f'<Slider name="{prefix}_speed_slider" style="light_slider" value="9"/>')]
        if with_direction:
            rows.append(light_row(f"{prefix}_light_fx_layout", "devset_light_direction",
                                  light_combo(f"{prefix}_light_fx_combo", direction, ' width="248"'), 28))
        inner = "".join(f"{ind}  {r}\n" for r in rows)
        return f'{ind}<VerticalLayout name="{prefix}_lighteffect_layout" childpadding="10">\n{inner}{ind}</VerticalLayout>\n'

    device = (f'        <HorizontalLayout name="device_light_page" inset="16,12,16,0" childpadding="16">\n'
              f'          <VerticalLayout width="240" childpadding="8">\n'
              f'            <Label text="devset_light_effects" style="section_label"/>\n'
              f'            <Edit name="light_name_edit" style="value_edit" width="240" numberonly="false" maxchar="64" '
              f'visible="false"/>\n'
              f'            <List name="light_name_list" style="light_list"/>\n'
              f'            <Label name="light_no_date" text="devset_no_lights" height="40" wordbreak="true" '
              f'textcolor="{DIM}" resourcetext="true" visible="false"/>\n'
              f'            <Button name="light_color_default_btn" text="devset_light_reset_colours" '
              f'style="light_button"/>\n'
              f'          </VerticalLayout>\n'
              f'          <TabLayout name="light_animation_layout" selectedid="1">\n'
              f'{steps}{settings("default", True)}'
              f'          </TabLayout>\n'
              f'        </HorizontalLayout>\n')
    area = (f'        <HorizontalLayout name="area_light_page" inset="16,12,16,0" childpadding="16">\n'
            f'          <VerticalLayout width="240" childpadding="8">\n'
            f'            <Label text="devset_area_effects" style="section_label"/>\n'
            f'            <List name="area_light_name_list" style="light_list"/>\n'
            f'          </VerticalLayout>\n'
            f'{settings("area", False).replace(ind, "          ")}'
            f'        </HorizontalLayout>\n')
    return device, area


def editor_window(title_key, title_extra, body, footer):
    icon = "file='image/{}.png' dest='4,4,28,28'"

    def title_button(name, picture, visible=True):
        hidden = "" if visible else ' visible="false"'
        return (f'<Button name="{name}" tooltip="{name}_tip" resourcetext="true" style="title_button" '
                f'foreimage="{attr(icon.format(picture))}" '
                f'hotforeimage="{attr(icon.format(picture + "_hot"))}"{hidden}/>')
    return (f'<Window size="800,572" caption="0,0,0,48" roundcorner="6,6">\n'
            f'  <Font id="0" name="DejaVu Sans" size="15" default="true"/>\n'
            f'  <Font id="4" name="DejaVu Sans" size="16"/>\n'
            f'  <Font id="8" name="DejaVu Sans" size="12"/>\n{editor_styles()}'
            f'  <VerticalLayout name="root" bkcolor="{BG}" bordersize="1" bordercolor="{LINE}" borderround="6,6">\n'
            f'    <HorizontalLayout height="48" bkcolor="{PANEL}" inset="16,8,8,8" childpadding="4">\n'
            f'      <Label text="{title_key}" resourcetext="true" width="180" font="4" textcolor="{TEXT}"/>\n'
            f'{title_extra}      <Control/>\n'
            f'      {title_button("menubtn", "settings", False)}\n'
            f'      {title_button("minbtn", "minimise")}\n'
            f'      {title_button("maxbtn", "maximise", False)}\n'
            f'      {title_button("restorebtn", "restore", False)}\n'
            f'      <Button name="closebtn" tooltip="closebtn_tip" resourcetext="true" style="close_button"/>\n'
            f'    </HorizontalLayout>\n{body}'
            f'    <HorizontalLayout height="60" inset="16,12,16,12" childpadding="12">\n{footer}'
            f'    </HorizontalLayout>\n'
            f'    <Label name="str_test" visible="false"/>\n'
            f'  </VerticalLayout>\n</Window>\n')


def function_option(n, key, extra=""):
    return f'<Option name="check_function_{n}" text="{key}" group="devset_functions" style="function_option"{extra}/>'


def rows(items, per_row, indent, height=32):
    out = ""
    for i in range(0, len(items), per_row):
        out += f'{indent}' + hrow(*items[i:i + per_row], height=height, padding=8) + "\n"
    return out


# The names of the function options: KeyFunctionTable, ConsumerKeyTable and OfficeKeyTable rows.
FUNCTION_NAMES = (["mouse_key_left", "mouse_key_right", "mouse_key_middle", "mouse_key_forward", "mouse_key_back",
                   "mouse_key_fire_key", "mouse_key_shortcut_key", "win_key_text", "mouse_key_smart_key", "close_text",
                   "mouse_key_DPI_loop", "mouse_key_DPI_add", "mouse_key_DPI_sub", "mouse_key_DPI_shift",
                   "show_window"] +
                  ["media_text", "media_play", "media_stop", "media_prev", "media_next", "media_vol_sub",
                   "media_vol_add", "media_mute", "web_text", "web_refresh", "wed_stop", "wed_back", "wed_forward",
                   "wed_favorite", "web_search", "media_mypc", "media_calc", "media_mail"] +
                  ["custem_cut", "custem_copy", "custem_paste", "custem_undo", "custem_select_all", "custem_find",
                   "custem_new", "custem_save", "custem_open", "Lightning_Manager"])


def game_mode_tab():
    return (f'        <HorizontalLayout name="game_mode_page" inset="16,12,16,0" childpadding="16">\n'
            f'          <VerticalLayout width="330" childpadding="8">\n'
            f'            <TileLayout name="game_mode_list_layout" width="330" height="320" columns="3" vscrollbar="true"/>\n'
            f'            <List name="hardware_gm_list" height="144" bkcolor="{PANEL}" bordersize="1" bordercolor="{LINE}" '
            f'borderround="6,6" inset="8,0,8,0" vscrollbar="true" visible="false"/>\n'
            f'          </VerticalLayout>\n'
            f'          <VerticalLayout childpadding="8">\n'
            f'            <HorizontalLayout height="96" childpadding="12">\n'
            f'              <HandImgButton name="game_mode_handimage_btn" width="96" height="96" bkcolor="{PANEL}" '
            f'hotbkcolor="{PANEL_HOT}" borderround="6,6" bordersize="1" bordercolor="{LINE}"/>\n'
            f'              <VerticalLayout childpadding="8">\n'
            f'                <Label text="devset_gm_picture" height="40" textcolor="{DIM}" font="8" resourcetext="true" wordbreak="true"/>\n'
            f'                <HorizontalLayout height="32" childpadding="8"><Label text="gm_edit_colour_text" style="gm_tab_label"/>'
            f'<Button name="lighting_btn" width="48" height="32" borderround="6,6" bordersize="1" bordercolor="{LINE}"/></HorizontalLayout>\n'
            f'              </VerticalLayout>\n'
            f'            </HorizontalLayout>\n'
            f'            <Label text="gm_edit_name_text" style="section_label"/>\n'
            f'            <Edit name="game_mode_name_edit" style="value_edit" width="0" numberonly="false" maxchar="30" resourcetext="false"/>\n'
            f'            <Label name="game_mode_name_label" height="16" textcolor="#FFF2A541" font="8" resourcetext="true" visible="false"/>\n'
            f'            <Label text="gm_edit_program_text" style="section_label"/>\n'
            f'            <HorizontalLayout height="32" childpadding="8"><Edit name="linkname_edit" style="value_edit" width="0" '
            f'numberonly="false" readonly="true" resourcetext="false" maxchar="260"/>'
            f'<Button name="linkfile_edit" style="gm_tab_button" width="80" text="gm_edit_browse_text"/></HorizontalLayout>\n'
            f'            <HorizontalLayout height="28" childpadding="8"><Option name="hardwarecheck" text="gm_hardware_text" style="gm_place_option"/>'
            f'<Option name="softwarecheck" text="gm_software_text" style="gm_place_option"/></HorizontalLayout>\n'
            f'            <Control/>\n'
            f'            <HorizontalLayout height="36"><Control/><Button name="save_game_mode_changer_btn" style="gm_tab_button" '
            f'width="160" text="devset_gm_save" textcolor="{BG}" bkcolor="{ACCENT}" hotbkcolor="{ACCENT_HOT}" '
            f'pushedbkcolor="#FF229A8F" bordersize="0"/></HorizontalLayout>\n'
            f'          </VerticalLayout>\n'
            f'        </HorizontalLayout>\n')


def device_set_layout():
    ind = "            "
    f = [function_option(n, k) for n, k in enumerate(FUNCTION_NAMES)]
    mods = "".join(f'<Option name="check_com_key_{i}" text="{k}" group="devset_modifiers" style="modifier_check"/>'
                   for i, k in enumerate(["devset_modifier_none", "keyboard_key_LCtrl", "keyboard_key_LShift",
                                          "keyboard_key_LAlt", "keyboard_key_LWin"]))
    dpi = "".join(
        f'<HorizontalLayout name="DPI_SELECT_{i}" width="{112 if i < 3 else 208}" childpadding="8">{f[10 + i]}'
        + (f'<Edit name="key_DPI_shift_edit" style="value_edit" prompttext="devset_dpi_value"/>' if i == 3 else "")
        + '</HorizontalLayout>' for i in range(4))
    basic = (f'{ind}<Label text="devset_mouse_buttons" style="section_label"/>\n'
             f'{ind}{hrow(*f[0:5], height=32)}\n'
             f'{ind}{hrow(chr(60) + "HorizontalLayout name=" + chr(34) + "fire_key" + chr(34) + " width=" + chr(34) + "112" + chr(34) + ">" + f[5] + "</HorizontalLayout>", f[7], f[9], f[14], height=32)}\n'
             f'{ind}<Label text="devset_combination" style="section_label"/>\n'
             f'{ind}{hrow(f[6], mods, height=32)}\n'
             f'{ind}{hrow("<Control width=" + chr(34) + "112" + chr(34) + "/>", "<Edit name=" + chr(34) + "com_kbNormalkey_edit" + chr(34) + " style=" + chr(34) + "value_edit" + chr(34) + " width=" + chr(34) + "264" + chr(34) + " maxchar=" + chr(34) + "64" + chr(34) + " numberonly=" + chr(34) + "false" + chr(34) + " readonly=" + chr(34) + "true" + chr(34) + " resourcetext=" + chr(34) + "true" + chr(34) + " prompttext=" + chr(34) + "devset_press_key" + chr(34) + "/>", height=32)}\n'
             f'{ind}<Label text="devset_smart_key" style="section_label"/>\n'
             f'{ind}{hrow(f[8], "<Edit name=" + chr(34) + "smart_key_edit" + chr(34) + " style=" + chr(34) + "value_edit" + chr(34) + " maxchar=" + chr(34) + "3" + chr(34) + " prompttext=" + chr(34) + "devset_smart_key_count" + chr(34) + "/>", height=32)}\n'
             f'{ind}<Label text="devset_dpi" style="section_label"/>\n'
             f'{ind}{hrow(dpi, height=32)}\n')
    multimedia = rows(f[15:33], 5, ind)
    office = rows(f[33:42], 5, ind) + f'{ind}{f[42][:-2]} visible="false"/>\n'
    key_pages = "".join(
        f'<Option name="{n}" text="{k}" group="devset_key_pages" bindtablayoutname="device_keyfuntion_select" '
        f'bindtabindex="{i}" style="page_option"{" selected=" + chr(34) + "true" + chr(34) if i == 0 else ""}/>'
        for i, (n, k) in enumerate([("key_function_select", "devset_page_functions"),
                                    ("key_multimedia_select", "devset_page_multimedia"),
                                    ("key_office_select", "devset_page_office")]))
    keys_page = (f'        <HorizontalLayout inset="16,12,16,0" childpadding="16">\n'
                 f'          <VerticalLayout width="136" childpadding="8">{key_pages}</VerticalLayout>\n'
                 f'          <TabLayout name="device_keyfuntion_select">\n'
                 f'            <VerticalLayout childpadding="8">\n{basic.replace(ind, ind + "  ")}            </VerticalLayout>\n'
                 f'            <VerticalLayout childpadding="8">\n{multimedia.replace(ind, ind + "  ")}            </VerticalLayout>\n'
                 f'            <VerticalLayout childpadding="8">\n{office.replace(ind, ind + "  ")}            </VerticalLayout>\n'
                 f'          </TabLayout>\n'
                 f'        </HorizontalLayout>\n')
    stop_ways = "".join(f'<ListLabelElement text="macro_stop_way_{i}" resourcetext="true" height="28"/>'
                        for i in range(5))
    macro_page = (f'        <HorizontalLayout inset="16,12,16,0" childpadding="16">\n'
                  f'          <VerticalLayout width="320" childpadding="8">\n'
                  f'            <Label text="devset_macro_library" style="section_label"/>\n'
                  f'            <Edit name="macro_name_edit" style="value_edit" width="320" numberonly="false" '
                  f'maxchar="32" visible="false"/>\n'
                  f'            <Label name="macro_message_tishi" height="20" textcolor="#FFF2A541" font="8" '
                  f'resourcetext="true" visible="false"/>\n'
                  f'            <List name="macro_name_list" bkcolor="{PANEL}" bordersize="1" bordercolor="{LINE}" '
                  f'borderround="6,6" inset="8,4,8,4" vscrollbar="true" itemhotbkcolor="{PANEL_HOT}"/>\n'
                  f'            <Label name="macro_no_date" text="devset_no_macros" height="40" wordbreak="true" '
                  f'textcolor="{DIM}" resourcetext="true" visible="false"/>\n'
                  f'          </VerticalLayout>\n'
                  f'          <VerticalLayout childpadding="8">\n'
                  f'            <Label text="devset_stop_way" style="section_label"/>\n'
                  f'            <Combo name="macro_stop_way_combo" width="320" height="32" bkcolor="{PANEL}" bordersize="1" '
                  f'bordercolor="{LINE}" borderround="3,3" textcolor="{TEXT}" textpadding="8,0,8,0" '
                  f'itemtextcolor="{TEXT}" itemhotbkcolor="{PANEL_HOT}" itemselectedbkcolor="{PANEL_HOT}">'
                  f'{stop_ways}</Combo>\n'
                  f'            <HorizontalLayout name="macro_repeat_times" height="32" childpadding="8" visible="false">'
                  f'<Label text="devset_repeat_count" width="160" textcolor="{DIM}" resourcetext="true"/>'
                  f'<Edit name="macro_repeat_time_edit" style="value_edit" maxchar="3"/></HorizontalLayout>\n'
                  f'          </VerticalLayout>\n'
                  f'        </HorizontalLayout>\n')
    tabs = "".join(
        f'      <Option name="{n}" text="{k}" group="devset_tabs" style="tab_option" enabled="false" visible="false"'
        f'{bind}/>\n'
        for n, k, bind in [("button_select_option", "devset_tab_keys",
                            ' bindtablayoutname="device_funtion_select" bindtabindex="0"'),
                           ("macro_select_option", "devset_tab_macros",
                            ' bindtablayoutname="device_funtion_select" bindtabindex="1"'),
                           ("light_select_option", "devset_tab_lighting", ""),
                           ("game_select_option", "devset_tab_game_modes",
                            ' bindtablayoutname="device_funtion_select" bindtabindex="3"')])
    device_light, area_light = lighting_pages()
    body = (f'    <TabLayout name="device_funtion_select">\n{keys_page}{macro_page}{device_light}'
            f'{game_mode_tab()}'
            f'{area_light}'
            f'    </TabLayout>\n')
    footer = '      <Control/>\n      <Button name="Okbtn" style="ok_button"/>\n'
    write("krevodeviceset.xml", editor_window("devset_title", tabs, body, footer))


# The colour palette dialog: no frame, dragged by its background.
def pallet_dialog_layout():
    presets = SWATCH_PRESETS + ["FFFFFFFF"]
    swatch = (lambda i, c: f'<Option name="color_option_{i}" group="pallet_swatches" style="swatch_style" '
              f'bkcolor="#{c}" selectedbkcolor="#{c}"{" selected=" + chr(34) + "true" + chr(34) if i == 4 else ""}/>')
    body = (f'    <VerticalLayout inset="16,12,16,0" childpadding="10">\n'
            f'      <ColorPalette name="Pallet" height="120"/>\n'
            f'      <HorizontalLayout height="28" childpadding="8"><Button name="color_show_btn" width="56" '
            f'bordersize="1" bordercolor="{LINE}" borderround="6,6"/>'
            f'<Label text="pallet_opened_colour" textcolor="{DIM}" font="8" resourcetext="true"/></HorizontalLayout>\n'
            f'      <Label text="pallet_swatches" style="section_label"/>\n'
            f'      {hrow(*(swatch(i, c) for i, c in enumerate(presets[:7])), height=28, padding=10)}\n'
            f'      {hrow(*(swatch(i + 7, c) for i, c in enumerate(presets[7:])), height=28, padding=10)}\n'
            f'    </VerticalLayout>\n')
    icon = "file='image/{}.png' dest='4,4,28,28'"
    window = (f'<Window size="376,404" caption="0,0,0,48" roundcorner="6,6">\n'
              f'  <Font id="0" name="DejaVu Sans" size="15" default="true"/>\n'
              f'  <Font id="4" name="DejaVu Sans" size="16"/>\n'
              f'  <Font id="8" name="DejaVu Sans" size="12"/>\n{editor_styles()}'
              f'  <VerticalLayout name="root" bkcolor="{BG}" bordersize="1" bordercolor="{LINE}" borderround="6,6">\n'
              f'    <HorizontalLayout height="48" bkcolor="{PANEL}" inset="16,8,8,8" childpadding="4">\n'
              f'      <Label text="pallet_title" resourcetext="true" font="4" textcolor="{TEXT}"/>\n'
              f'      <Button name="closebtn" tooltip="closebtn_tip" resourcetext="true" style="close_button"/>\n'
              f'    </HorizontalLayout>\n{body}'
              f'    <HorizontalLayout height="60" inset="16,12,16,12" childpadding="12">\n'
              f'      <Control/>\n      <Button name="okbtn" style="ok_button"/>\n'
              f'    </HorizontalLayout>\n'
              f'  </VerticalLayout>\n</Window>\n')
    write("GmPalletDialog.xml", window)


def key_set_layout():
    options = [f'<Option name="media_select_{v}" text="key_value_{v}" style="value_option"/>' for v in range(29)]
    body = (f'    <VerticalLayout inset="24,16,24,0" childpadding="12">\n'
            f'      <Label text="key_value_hint" height="24" textcolor="{DIM}" resourcetext="true"/>\n'
            + rows(options, 5, "      ", 36) + '    </VerticalLayout>\n')
    footer = '      <Control/>\n      <Button name="Okbtn" style="ok_button"/>\n'
    write("krevodeviceset1.xml", editor_window("key_value_title", "", body, footer))


if __name__ == "__main__":
    device_pages()
    keyboard()
    mouse()
    pad()
    headset()
    hub()
    settings_pages()
    main_layout()
    device_set_layout()
    key_set_layout()
    pallet_dialog_layout()
