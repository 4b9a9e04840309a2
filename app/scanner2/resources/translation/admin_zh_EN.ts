<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Dialog_Admin</name>
    <message>
        <location filename="../../dialogs/dialog_admin.ui" line="14"/>
        <source>Account sign in</source>
        <translation>Sign In</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_admin.ui" line="43"/>
        <source>Account:</source>
        <translation>Account:</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_admin.ui" line="50"/>
        <source>Administrator</source>
        <translation>Administrator</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_admin.ui" line="57"/>
        <source>password:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_admin.ui" line="73"/>
        <source>Type password</source>
        <translation>Enter password</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_admin.ui" line="80"/>
        <source>Show password</source>
        <translation>Show password</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_admin.ui" line="101"/>
        <source>Sign In</source>
        <translation>Sign In</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_admin.ui" line="111"/>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_admin.cpp" line="66"/>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_admin.cpp" line="66"/>
        <source>Password incorrect. Please try again.</source>
        <translation>Incorrect password. Please try again.</translation>
    </message>
</context>
<context>
    <name>Dialog_ClrCache</name>
    <message>
        <location filename="../../dialogs/dialog_clrcache.ui" line="14"/>
        <source>Cache settings</source>
        <translation>Cache Settings</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.ui" line="22"/>
        <source>Cache path:</source>
        <translation>Cache folder:</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.ui" line="52"/>
        <source>Cache occupied space:</source>
        <translation>Space used:</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.ui" line="80"/>
        <source>Number of files:</source>
        <translation>Number of files:</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.ui" line="98"/>
        <source>Clear Cache</source>
        <translation>Clear Cache</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.ui" line="115"/>
        <source>ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.ui" line="125"/>
        <source>cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.cpp" line="120"/>
        <source>Browse directory</source>
        <translation>Choose Folder</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.cpp" line="134"/>
        <location filename="../../dialogs/dialog_clrcache.cpp" line="145"/>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.cpp" line="134"/>
        <source>No cached file is available</source>
        <translation>There are no cached files.</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.cpp" line="138"/>
        <source>Question</source>
        <translation>Question</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.cpp" line="139"/>
        <source>Main window contains temporary files, clear cache would remove all of them.
 Continue to clear?</source>
        <translation>The main window shows scanned pages that are kept in the cache. Clearing the cache removes all of them.
Clear the cache?</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.cpp" line="145"/>
        <source>Cache clear successfully.</source>
        <translation>The cache was cleared.</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.cpp" line="147"/>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.cpp" line="147"/>
        <source>Cache clear failed or incompletely clear.</source>
        <translation>The cache could not be cleared completely.</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.cpp" line="156"/>
        <location filename="../../dialogs/dialog_clrcache.cpp" line="165"/>
        <source>tips</source>
        <translation>Note</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.cpp" line="156"/>
        <source>directory can not be empty</source>
        <translation>The folder cannot be empty.</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.cpp" line="165"/>
        <source>create cachePath failed: </source>
        <translation>Could not create the cache folder: </translation>
    </message>
</context>
<context>
    <name>Dialog_LogManager</name>
    <message>
        <location filename="../../dialogs/dialog_logmanager.ui" line="14"/>
        <source>Log management</source>
        <translation>Log Files</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_logmanager.ui" line="29"/>
        <source>Directory...</source>
        <translation>Folder...</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_logmanager.ui" line="43"/>
        <source>File Type:</source>
        <translation>File type:</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_logmanager.ui" line="81"/>
        <source>Export...</source>
        <translation>Export...</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_logmanager.ui" line="91"/>
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_logmanager.ui" line="101"/>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_logmanager.cpp" line="98"/>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_logmanager.cpp" line="98"/>
        <source>Please select file in the list.</source>
        <translation>Please select files in the list.</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_logmanager.cpp" line="101"/>
        <source>Choose saving path</source>
        <translation>Choose Where to Save</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_logmanager.cpp" line="108"/>
        <source>Log files export finished.</source>
        <translation>The log files were exported.</translation>
    </message>
    <message numerus="yes">
        <location filename="../../dialogs/dialog_logmanager.cpp" line="110"/>
        <source>%n file(s) could not be copied: a file of the same name exists or the folder cannot be written.</source>
        <translation>
            <numerusform>%n file could not be copied: a file of that name already exists there or the folder cannot be written.</numerusform>
            <numerusform>%n files could not be copied: files of those names already exist there or the folder cannot be written.</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_logmanager.cpp" line="112"/>
        <location filename="../../dialogs/dialog_logmanager.cpp" line="130"/>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_logmanager.cpp" line="118"/>
        <source>Question</source>
        <translation>Question</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_logmanager.cpp" line="118"/>
        <source>All log files will be cleared.
Continue to clear?</source>
        <translation>All log files will be deleted.
Delete them?</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_logmanager.cpp" line="130"/>
        <source>All log files cleared.</source>
        <translation>All log files were deleted.</translation>
    </message>
</context>
<context>
    <name>Dialog_PasswordChange</name>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.ui" line="14"/>
        <source>Change password</source>
        <translation>Change Password</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.ui" line="22"/>
        <source>Old password:</source>
        <translation>Current password:</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.ui" line="38"/>
        <source>Type old password</source>
        <translation>Enter the current password</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.ui" line="45"/>
        <source>New password:</source>
        <translation>New password:</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.ui" line="61"/>
        <source>Type new password</source>
        <translation>Enter a new password</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.ui" line="68"/>
        <source>Confirm new password:</source>
        <translation>Confirm new password:</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.ui" line="84"/>
        <source>Retype new password</source>
        <translation>Enter the new password again</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.ui" line="91"/>
        <source>Show password</source>
        <translation>Show password</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.ui" line="100"/>
        <source>Password only allowed to use numbers, English and special characters.
Password length should between 8-20 charactors.</source>
        <translation>A password may contain only digits, English letters and the characters ! @ # % ^ &amp; * ( ) _.
It must be 8 to 20 characters long.</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.ui" line="123"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.ui" line="133"/>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.cpp" line="32"/>
        <source>Password only allowed to use numbers, English and special characters.</source>
        <translation>A password may contain only digits, English letters and the characters ! @ # % ^ &amp; * ( ) _.</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.cpp" line="63"/>
        <location filename="../../dialogs/dialog_passwordchange.cpp" line="67"/>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.cpp" line="63"/>
        <source>Old password incorrect.
Please try again.</source>
        <translation>The current password is incorrect.
Please try again.</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.cpp" line="68"/>
        <source>New password and confirm password are not matched.
Please make sure the two passwords are the same.</source>
        <translation>The two new passwords do not match.
Please enter the same password twice.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../../mainwindow/mainwindow_admin.cpp" line="35"/>
        <source>You signed in with the factory default password. Anyone who knows it can sign in.
Change the password now?</source>
        <translation>You signed in with the factory default password, which anyone with the manual knows.
Change the password now?</translation>
    </message>
    <message>
        <location filename="../../mainwindow/mainwindow_admin.cpp" line="50"/>
        <source>Sure to sign out administrator account?</source>
        <translation>Sign out of the administrator account?</translation>
    </message>
    <message>
        <location filename="../../mainwindow/mainwindow_admin.cpp" line="68"/>
        <source>The new password could not be saved. The old password is still in force.</source>
        <translation>The new password could not be saved. The old password is still in use.</translation>
    </message>
    <message>
        <location filename="../../mainwindow/mainwindow_admin.cpp" line="88"/>
        <source>The device does not support this operation</source>
        <translation>The device does not support this operation.</translation>
    </message>
</context>
</TS>
