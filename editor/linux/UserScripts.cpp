/*
 * Holds the page scripts: a message bridge, a viewport tag, and key handlers. The bridge comes
 * first because the key handlers call its IPlugSendMsg.
 */
#include "UserScripts.h"

// Adjacent literals join into one line of script, so statements need their semicolons.
#define BRACKLE_GAP "                                "

// The viewport script is the one not marked for document start: it needs a head element. The key
// handlers leave alone the space key and elements of type "text".
const UserScript kEditorUserScripts[4] = {
    {true, "function IPlugSendMsg(m) { webkit.messageHandlers.callback.postMessage(m); }"},
    {false,
     "var meta = document.createElement('meta'); meta.name = 'viewport';" BRACKLE_GAP
     "meta.content = 'width=device-width, initial-scale=1.0, maximum-scale=1.0, "
     "user-scalable=no, shrink-to-fit=YES';" BRACKLE_GAP
     "var head = document.getElementsByTagName('head')[0];" BRACKLE_GAP "head.appendChild(meta);"},
    {true, "document.addEventListener('keydown', function(e) { if(document.activeElement.type "
           "!= \"text\" && e.keyCode !== 32) { IPlugSendMsg({'msg': 'SKPFUI', 'keyCode': "
           "e.keyCode, 'utf8': e.key, 'S': e.shiftKey, 'C': e.ctrlKey, 'A': e.altKey, 'isUp': "
           "false}); e.preventDefault(); }});"},
    {true, "document.addEventListener('keyup', function(e) { if(document.activeElement.type "
           "!= \"text\" && e.keyCode !== 32) { IPlugSendMsg({'msg': 'SKPFUI', 'keyCode': "
           "e.keyCode, 'utf8': e.key, 'S': e.shiftKey, 'C': e.ctrlKey, 'A': e.altKey, 'isUp': "
           "true}); e.preventDefault(); }});"},
};
