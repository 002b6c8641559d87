#pragma once
// The contract of the UI layer: what code built on it may rely on. Each rule has tests named
// after it ("Rule3...") in tests/platform/ui.
//
// Rule 1, notifications are synchronous. `CPaintManagerUI::SendNotify` returns after every
// notifier ran, in the order they were added. A notifier removed while a notification is being
// dispatched is not called for it any more.
//
// Rule 2, programmatic changes are silent. Setters called by code (`SetText`, `SetValue`,
// `Selected(x, false)`, `SelectItem(i, false)` ...) send no notification. Where a setter may be
// asked for its event, a call that changes nothing still sends nothing.
//
// Rule 3, option groups. Selecting an option deselects the others of its group silently; the
// selected option's own events come last. The tab layout bound to the option shows its page.
// Clicking the option already selected changes nothing and sends only "click".
//
// Rule 4, check boxes toggle. A click sends "click", then "selectchanged" (wParam the new state),
// then "checkclick".
//
// Rule 5, resource text. A control whose text is a resource key shows the key's text in the
// current language, follows a change of language, and asks the text query interface for keys
// the table lacks; with no answer it shows the key itself. A plain control shows its text as
// set, even when it looks like a key.
//
// Rule 6, list rows and the check boxes in them. Selecting a row sends "itemselect" from the
// list, then "itemclick" from the row. A check box inside a row toggles (rule 4) without
// changing which row is selected, and selecting a row leaves its check boxes alone.
//
// Rule 7, control timers. A control's timer ids are its own: they are carried in a range of
// window timer ids reserved for them (`kControlTimerFirstId`..`kControlTimerLastId`), so they
// never collide with the window's own timers. Timers may be armed and killed from any thread;
// they tick on the window's thread as a `UIEVENT_TIMER` to the control, with the control's id.
// Removing a control ends its timers; ids that go once round the range pass over those armed.
//
// Rule 8, destruction during a notification. A handler may destroy its window or remove
// controls, even the sender: what is removed is deleted only once the message that set it off is
// handled, and finishes its own work first. Closing a window twice, or from "windowinit", is
// safe. Removing the part of the tree that holds the focus sends no "killfocus".
//
// Rule 9, layouts. Building a layout never fails silently: an unknown element, and an attribute
// no class of the element's chain knows, are traced once per class and name; the rest of the
// layout is built.
