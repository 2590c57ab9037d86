# Shared by the tests that drive a real window (Qt under Xvfb, Win32 under
# wine): the same clicks must give the same clipboard on both. Source it.

# A LAN range with a quote, a dollar and a backslash, which the window must
# escape as the command line does.
# shellcheck disable=SC1003,SC2016,SC2034
lanip='172.16.0.0/12"$x\'

# description | steps, each a control to click, NAME=VALUE to type over a
# field or +KEY to press; a click marked NAME~ shows nothing on the window
# (the drivers wait for each step's visible effect, and this one has none) |
# the expected clipboard, as a file in $work that
# the test makes: nth, pcc, blank, lanip (--mode pcc --lanip "$lanip"),
# adslnum (--mode nth --adslnum 5), ros7 (--ros 7 --mode pcc).
# shellcheck disable=SC2034
click_cases=(
    "Nth|Check1 Command1 Command2|nth"
    "PCC|Check2 Command1 Command2|pcc"
    "PCC ticked after Nth|Check1 Check2 Command1 Command2|pcc"
    "Nth ticked after PCC unticks PCC|Check2 Check1 Command1 Command2|nth"
    "PCC unticks Nth, then PCC off: nothing to generate|Check1 Check2 Check2 Command1~ Command2|blank"
    "Clear after Generate|Check1 Command1 Command3 Command2|blank"
    "LAN range typed over, PCC|Text5=$lanip Check2 Command1 Command2|lanip"
    "line count typed over, Nth|Text2=5 Check1 Command1 Command2|adslnum"
    "7.x chosen with the keyboard, PCC|Combo1 +Escape +Down +Down Check2 Command1 Command2|ros7"
)
