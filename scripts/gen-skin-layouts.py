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


def key(name, x, y, w=24, h=24, cls="DeviceKeyButton"):
    return (f'<{cls} name="{name}" float="true" pos="{x},{y},{x + w},{y + h}" style="led_key"/>')


def panel(name, title_key, inner="", extra=""):
    return (f'<VerticalLayout name="{name}" inset="16,12,16,12" childpadding="8" {extra}>\n'
            f'  <Label text="{title_key}" resourcetext="true" height="24" font="4" textcolor="{TEXT}"/>\n'
            f'{inner}</VerticalLayout>\n')


def device_outline(name, w, h, keys, extra_children=""):
    return (f'<VerticalLayout name="{name}" width="{w}" height="{h}" bkcolor="{PANEL}" bordersize="1" '
            f'bordercolor="{LINE}" borderround="6,6">\n' + "\n".join("  " + k for k in keys) + "\n" +
            extra_children + "</VerticalLayout>\n")


def keyboard():
    keys, n = [], 0
    for row in range(6):
        for col in range(21):
            keys.append(key(f"krevokb_key_{n}", 12 + col * 28, 12 + row * 28))
            n += 1
    write("keyboarddevice.xml", device_outline("krevo_kb_picture", 612, 184, keys))


def mouse():
    keys = [key(f"krevoms_key_{i}", 20 + i * 60, 12, 52, 28, "Button") for i in range(3)]
    keys += [key(f"krevoms_dkey_{n}", 12 + (n % 13) * 28, 52 + (n // 13) * 28) for n in range(26)]
    keys += [key(f"krevoms_dkey_0_{n}", 12 + n * 28, 116) for n in range(8)]
    keys.append('<Button name="krevo_mouse_correct_btn" text="mouse_correct_text" resourcetext="true" '
                'float="true" pos="12,152,172,180" style="action_button"/>')
    write("mousedevice.xml", device_outline("krevo_ms_picture", 380, 192, keys))


def pad():
    keys = [key(f"mp_dkey_{n}", 12 + n * 28, 12) for n in range(15)]
    keys += [key(f"Krevomp_dkey_{r}_{c}", 12 + c * 28, 48 + r * 28) for r in range(4) for c in range(8)]
    write("mousepaddevice.xml", device_outline("krevo_mp_picture", 444, 168, keys))


def headset():
    write("headsetdevice.xml", device_outline("krevo_headset_picture", 200, 120, [key("krevoheadset_dkey_0", 88, 48)]))


def hub():
    write("hubdevice.xml",
          device_outline("krevo_hub_picture", 360, 60, [key(f"krevohub_key_{n}", 12 + n * 28, 18) for n in range(12)]))


def settings_pages():
    write("keyboard_key.xml", panel(
        "kb_key_panel", "keyboard_key_title",
        f'  <Slider name="krevo_kb_Repeat_input" height="20" min="0" max="3" value="0" thumbsize="12,16" '
        f'bkcolor="{LINE}" forecolor="{ACCENT}"/>\n'
        f'  <Label name="repeat_delay_time_label" height="20" textcolor="{DIM}"/>\n'))
    for file, name, key_ in [("keyboard_deng.xml", "kb_light_panel", "keyboard_light_title"),
                             ("keyboard_macro.xml", "kb_macro_panel", "keyboard_macro_title"),
                             ("Mouse_deng.xml", "ms_light_panel", "mouse_light_title"),
                             ("Mouse_macro.xml", "ms_macro_panel", "mouse_macro_title"),
                             ("Mouse_key.xml", "ms_key_panel", "mouse_key_title"),
                             ("MousePad_deng.xml", "mp_light_panel", "pad_light_title"),
                             ("Mouse_DPI.xml", "ms_dpi_panel", "mouse_dpi_title")]:
        write(file, panel(name, key_))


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
    body = f'''<Window size="800,572" caption="0,0,0,48" roundcorner="6,6">
  <Font id="0" name="DejaVu Sans" size="15" default="true"/>
  <Font id="4" name="DejaVu Sans" size="16"/>
  <Font id="8" name="DejaVu Sans" size="12"/>
  <Style name="title_button" value="textcolor=&quot;{DIM}&quot; hottextcolor=&quot;{TEXT}&quot; hotbkcolor=&quot;{PANEL_HOT}&quot; pushedbkcolor=&quot;{LINE}&quot; disabledtextcolor=&quot;{LINE}&quot; borderround=&quot;6,6&quot;"/>
  <Style name="close_button" value="textcolor=&quot;{DIM}&quot; hottextcolor=&quot;{TEXT}&quot; hotbkcolor=&quot;#FFE5484D&quot; pushedbkcolor=&quot;#FFB5383D&quot; borderround=&quot;6,6&quot;"/>
  <Style name="action_button" value="bkcolor=&quot;{ACCENT}&quot; hotbkcolor=&quot;{ACCENT_HOT}&quot; pushedbkcolor=&quot;#FF229A8F&quot; disabledbkcolor=&quot;{LINE}&quot; textcolor=&quot;{BG}&quot; borderround=&quot;6,6&quot;"/>
  <Style name="led_key" value="bkcolor=&quot;{PANEL_HOT}&quot; hotbkcolor=&quot;{LINE}&quot; pushedbkcolor=&quot;{ACCENT}&quot; disabledbkcolor=&quot;{PANEL}&quot; bordersize=&quot;1&quot; bordercolor=&quot;{LINE}&quot; borderround=&quot;3,3&quot;"/>
  <Style name="device_tab" value="textcolor=&quot;{DIM}&quot; selectedtextcolor=&quot;{TEXT}&quot; hotbkcolor=&quot;{PANEL_HOT}&quot; selectedbkcolor=&quot;{PANEL_HOT}&quot; borderround=&quot;6,6&quot;"/>
  <VerticalLayout name="root" bkcolor="{BG}">
    <HorizontalLayout name="title_bar" height="48" bkcolor="{PANEL}" inset="16,8,8,8" childpadding="4">
      <Label name="title_label" text="app_title" resourcetext="true" font="4" textcolor="{TEXT}"/>
      <Label name="gm_name_label" width="160" textcolor="{ACCENT}" visible="false"/>
{title_buttons}    </HorizontalLayout>
    <HorizontalLayout name="device_select_layout" height="64" bkcolor="{PANEL}" inset="16,8,16,8" childpadding="8"/>
    <HorizontalLayout name="status_row" height="32" inset="16,4,16,4" childpadding="8">
      <Label name="No_device_Link" text="no_device_text" resourcetext="true" textcolor="{DIM}"/>
      <Progress name="setting_progress" width="120" height="8" visible="false" bkcolor="{LINE}" forecolor="{ACCENT}"/>
      <CheckBox name="control_light_status" width="200" text="control_light_label" resourcetext="true" tooltip="control_light_text" textcolor="{DIM}" selectedtextcolor="{ACCENT}"/>
      <Label name="str_test" visible="false"/>
    </HorizontalLayout>
    <Label name="special_gm_top" float="true" pos="701,0,799,48" visible="false"/>
    <TabLayout name="krevo_bar">
      <TabLayout name="krevo_device_switch">
        <HorizontalLayout name="mouse_page" inset="16,8,16,8" childpadding="16">
          <krevo_ms_UI name="krevo_ms_device"/>
          <TabLayout name="ms_settings">
            <MS_Key_UI/>
            <MS_Deng_UI/>
            <MS_Macro_UI/>
            <MS_DPI_UI/>
          </TabLayout>
        </HorizontalLayout>
        <VerticalLayout name="keyboard_page" inset="16,8,16,8" childpadding="8">
          <krevo_kb_UI name="krevo_kb_device"/>
          <TabLayout name="kb_settings">
            <kb_Key_UI/>
            <kb_Deng_UI/>
            <kb_Macro_UI/>
          </TabLayout>
        </VerticalLayout>
        <HorizontalLayout name="pad_page" inset="16,8,16,8" childpadding="16">
          <krevo_mp_UI name="krevo_mp_device"/>
          <MP_deng_UI/>
        </HorizontalLayout>
        <HorizontalLayout name="headset_page" inset="16,8,16,8">
          <krevo_headset_UI name="krevo_headset_device"/>
        </HorizontalLayout>
        <HorizontalLayout name="hub_page" inset="16,8,16,8">
          <krevo_hub_UI name="krevo_hub_device"/>
        </HorizontalLayout>
      </TabLayout>
      <VerticalLayout name="game_mode_page" inset="16,8,16,8">
        <Label text="game_mode_title" resourcetext="true" height="24" textcolor="{TEXT}"/>
      </VerticalLayout>
    </TabLayout>
  </VerticalLayout>
</Window>
'''
    write("main.xml", body)


if __name__ == "__main__":
    keyboard()
    mouse()
    pad()
    headset()
    hub()
    settings_pages()
    main_layout()
