"""The object records every generator module writes into a track file."""


def obj(name, pos, components=(), children=(), layer=None, active=None):
    o = {"name": name}
    if layer is not None:
        o["layer"] = layer
    if active is not None:
        o["active"] = active
    o["transform"] = {"position": [round(pos[0], 2), round(pos[1], 2), 0]}
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o
