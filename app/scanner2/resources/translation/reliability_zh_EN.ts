<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>DeviceUser</name>
    <message>
        <location filename="../../mainwindow/deviceuser.cpp" line="138"/>
        <source>The scanner stopped responding</source>
        <translation>The scanner stopped responding</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message numerus="yes">
        <location filename="../../mainwindow/mainwindow_session.cpp" line="39"/>
        <source>%n scanned pages from an earlier session were not saved. Restore them?</source>
        <translation>
            <numerusform>%n scanned page from an earlier session was not saved. Restore it?</numerusform>
            <numerusform>%n scanned pages from an earlier session were not saved. Restore them?</numerusform>
        </translation>
    </message>
</context>
</TS>
