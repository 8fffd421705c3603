#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: site
short_description: Bring the Trevok boxes of a host to what the site file says
version_added: 1.1.0
description:
  - Reads every memory index the site file holds for each box that hangs on this host (the
    box's C(host) member) and the box's loop range and loop time, and compares them with the
    site (C(trevok-cli site diff), queries only).
  - Boxes that differ get the site's indices and loop pushed (C(trevok-cli site push)), each
    index read back after it is written. Boxes that already hold what the site says are not
    written to, so a second run reports no change.
  - In check mode only the queries are sent (no write, hold or profile frame), and the result
    says whether a push would change anything. In diff mode the result lists, per box, every
    index and field that differs, the box's value before and the site's after.
  - A box that does not answer, is another model or resolution than the site says, or does
    not read back what was written fails the task on this host, named with trevok-cli's
    message; the other boxes of the host are still run.
author:
  - Trevok Align Tool maintainers
extends_documentation_fragment:
  - trevok.align.site
options:
  index:
    description: Only these memory indices (1 to 10) of those the site holds for each box.
    type: list
    elements: int
  backup_first:
    description: Keep each index as the box held it in the data directory's backup folder
      before it is overwritten; an index whose copy cannot be kept is not written.
    type: bool
    default: false
notes:
  - Supports check mode and diff mode.
  - The boxes are reached from the managed host, through the ports the site file gives.
seealso:
  - module: trevok.align.facts
  - module: trevok.align.backup
'''

EXAMPLES = r'''
- name: Every box of this rack PC as the site says
  trevok.align.site:
    path: /etc/trevok/hall.json

- name: Only the left box, index 3, with a safety copy of what it held
  trevok.align.site:
    path: /etc/trevok/hall.json
    boxes: [left]
    index: [3]
    backup_first: true
'''

RETURN = r'''
boxes:
  description: Each box of the host that was run, by name.
  returned: always
  type: dict
  contains:
    port:
      description: The box's port.
      type: str
    differences:
      description: What differed before the push, one entry per field (index 0 is the box's
        loop, or its model and output resolution).
      type: list
      elements: dict
    pushed:
      description: Whether the site was pushed to the box.
      type: bool
    failed:
      description: Whether the box failed, and why in C(error).
      type: bool
  sample:
    left:
      port: /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0
      differences: [{index: 3, field: TLY2, box: 44, site: 0}]
      pushed: true
      failed: false
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.trevok.align.plugins.module_utils.trevok_cli import (
    box_failure, run_site, site_options)

IDENTITY_FIELDS = ('model', 'outputResolution')


def place(difference):
    field = difference['field']
    if field in ('LR', 'LT'):
        return 'loop %s' % field
    if difference['index'] > 0:
        return 'index %d %s' % (difference['index'], field)
    return field


def diff_entry(name, path, differences):
    ordered = sorted(differences, key=lambda d: (d['index'] == 0 and d['field'] in ('LR', 'LT'),
                                                 d['index'], d['field']))
    return {
        'before_header': '%s (box)' % name,
        'after_header': '%s (%s)' % (name, path),
        'before': ''.join('%s: %s\n' % (place(d), d['box']) for d in ordered),
        'after': ''.join('%s: %s\n' % (place(d), d['site']) for d in ordered),
    }


def main():
    module = AnsibleModule(
        argument_spec=site_options(
            index=dict(type='list', elements='int'),
            backup_first=dict(type='bool', default=False),
        ),
        supports_check_mode=True,
    )
    for index in module.params.get('index') or []:
        if index < 1 or index > 10:
            module.fail_json(msg='index must be from 1 to 10, not %d' % index)

    # What a push would change: the diff asks the boxes only.
    rc, found, stderr = run_site(module, 'diff')
    boxes = {}
    failures = []
    differing = []
    for b in found:
        name = b['box']
        entry = dict(port=b.get('port'), differences=b.get('differences', []), pushed=False,
                     failed=False)
        boxes[name] = entry
        if b.get('exitStatus') not in (0, 5):
            entry.update(failed=True, error=b.get('error', ''))
            failures.append(box_failure(b))
        elif any(d['field'] in IDENTITY_FIELDS for d in entry['differences']):
            # A push refuses such a box: its values would land clamped or nowhere.
            entry.update(failed=True, error='not the box the site says')
            failures.append('box %s: not the box the site says: %s' % (
                name, '; '.join('%s: site %s, box %s' % (d['field'], d['site'], d['box'])
                                for d in entry['differences'] if d['field'] in IDENTITY_FIELDS)))
        elif entry['differences']:
            differing.append(name)

    result = dict(changed=bool(differing), boxes=boxes)
    if module._diff:
        result['diff'] = [diff_entry(n, module.params['path'], boxes[n]['differences'])
                          for n in differing]

    if differing and not module.check_mode:
        extra = ['--backup-first'] if module.params['backup_first'] else []
        rc, pushed, stderr = run_site(module, 'push', extra, boxes=differing)
        for b in pushed:
            entry = boxes.setdefault(b['box'], dict(port=b.get('port'), differences=[],
                                                    failed=False))
            entry['pushed'] = b.get('exitStatus') == 0 or bool(b.get('indices'))
            if 'done' in b:
                entry['done'] = b['done']
            if b.get('exitStatus') != 0:
                entry.update(failed=True, error=b.get('error', ''))
                if b.get('exitStatus') == 5:
                    failures.append('box %s: read back with differences after the push: %s' % (
                        b['box'], '; '.join('%s: site %s, box %s' % (place(d), d['site'], d['box'])
                                            for d in b.get('differences', []))))
                else:
                    failures.append(box_failure(b))

    if not boxes:
        result['msg'] = 'no box of the site hangs on this host'
    elif failures:
        module.fail_json(msg='; '.join(failures), **result)
    elif module.check_mode:
        result['msg'] = ('a push would change %d of %d boxes' % (len(differing), len(boxes))
                         if differing else 'every box holds what the site says')
    else:
        result['msg'] = ('pushed to %d of %d boxes' % (len(differing), len(boxes))
                         if differing else 'every box holds what the site says')
    module.exit_json(**result)


if __name__ == '__main__':
    main()
