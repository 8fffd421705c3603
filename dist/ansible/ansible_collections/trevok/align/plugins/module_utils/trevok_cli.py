# -*- coding: utf-8 -*-
# Running trevok-cli --json for the modules of this collection: one JSON object a line on
# stdout, one per box ("box" and "port" members), or one object with "error" when the command
# stopped before any box was touched.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json


def site_options(**more):
    """The options every module has (see the doc fragment trevok.align.site), and more."""
    options = dict(
        path=dict(type='path', required=True),
        boxes=dict(type='list', elements='str'),
        host=dict(type='str'),
        cli=dict(type='str', default='trevok-cli'),
    )
    options.update(more)
    return options


def cli_path(module):
    """The trevok-cli to run: the cli option, looked up on the PATH unless it is a path."""
    cli = module.params['cli']
    if '/' in cli:
        return cli
    return module.get_bin_path(cli, required=True)


def site_selection(module, boxes=None):
    """--host, --box and --index arguments of the module's options; boxes, when given, in
    place of the boxes option."""
    host = module.params.get('host')
    if not host:
        module.fail_json(msg='host is empty: give host, or run the module through its action '
                             'plugin, which passes inventory_hostname')
    args = ['--host', host]
    for name in boxes if boxes is not None else module.params.get('boxes') or []:
        args += ['--box', name]
    for index in module.params.get('index') or []:
        args += ['--index', str(index)]
    return args


def parse_objects(text):
    """Every JSON object of the output, in order; lines that are no JSON are left out."""
    objects = []
    for line in text.splitlines():
        line = line.strip()
        if not line.startswith('{'):
            continue
        try:
            value = json.loads(line)
        except ValueError:
            continue
        if isinstance(value, dict):
            objects.append(value)
    return objects


def run_site(module, action, extra=None, boxes=None):
    """Runs trevok-cli --json site ACTION PATH with the selection; returns (rc, boxes, stderr).
    Fails the module when the command stopped before any box (the site file, the options)."""
    args = [cli_path(module), '--json', 'site', action, module.params['path']]
    args += site_selection(module, boxes) + (extra or [])
    rc, out, err = module.run_command(args)
    objects = parse_objects(out)
    boxes = [o for o in objects if 'box' in o]
    if not boxes:
        stopped = [o['error'] for o in objects if 'error' in o]
        if stopped or rc != 0:
            module.fail_json(msg=stopped[0] if stopped else (err.strip() or 'trevok-cli exited %d' % rc),
                             rc=rc, stderr=err, cmd=args)
    return rc, boxes, err


def box_failure(box):
    """'box NAME: the CLI's message' for a box whose run did not go through."""
    return 'box %s: %s' % (box.get('box'), box.get('error') or 'exit status %s' % box.get('exitStatus'))
