#!/usr/bin/env python3
"""Marks BRACKLE's plug-in window as open in a saved Ardour session, so the Ardour GUI opens
   it while loading the session, as it reopens any plug-in window that was open when the
   session was saved (window state "P-<route id>-<processor id>" in the session's UI state).
   show-editor-at-load.py SESSION.ardour ROUTE_NAME PLUGIN_UNIQUE_ID"""
import sys
import xml.etree.ElementTree as ET


def main():
    path, route_name, unique_id = sys.argv[1:4]
    tree = ET.parse(path)
    session = tree.getroot()
    routes = [r for r in session.iter("Route") if r.get("name") == route_name]
    if len(routes) != 1:
        sys.exit(f"{len(routes)} routes named {route_name!r} in {path}")
    plugins = [p for p in routes[0].iter("Processor") if p.get("unique-id") == unique_id]
    if len(plugins) != 1:
        sys.exit(f"{len(plugins)} processors {unique_id} on {route_name!r}")
    extra = session.find("Extra")
    if extra is None:
        extra = ET.SubElement(session, "Extra")
    ui = extra.find("UI")
    if ui is None:
        ui = ET.SubElement(extra, "UI")
    name = f"P-{routes[0].get('id')}-{plugins[0].get('id')}"
    for old in [w for w in ui.findall("Window") if w.get("name") == name]:
        ui.remove(old)
    ET.SubElement(ui, "Window", {"name": name, "visible": "1", "x-off": "0", "y-off": "0",
                                 "x-size": "-1", "y-size": "-1", "custom-ui": "1"})
    tree.write(path, encoding="UTF-8", xml_declaration=True)
    print(name)


if __name__ == "__main__":
    main()
