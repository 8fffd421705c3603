#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: backup
short_description: Back up the whole of each Trevok box of a host into a folder
version_added: 1.1.0
description:
  - >-
    Asks each box of the site file that hangs on this host who it is (C(trevok-cli site
    check)), then reads all ten memory indices of every box that answered into a folder of its
    own below C(dest), named after the box (C(trevok-cli backup)): C(INDEX01.QLX) to
    C(INDEX10.QLX) and C(BOX.TXT). The boxes are read at the same time. Fetch the folder to
    keep it on the controller.
  - A box that does not answer or stops part-way fails the task on this host, named with
    trevok-cli's message; the other boxes are still backed up. In check mode nothing is read
    or written.
author:
  - Trevok Align Tool maintainers
extends_documentation_fragment:
  - trevok.align.site
options:
  dest:
    description: The folder on the managed host that gets a folder for each box.
    type: path
    required: true
notes:
  - Supports check mode.
  - A box name is made a folder name by replacing every character other than letters,
    digits, C(.), C(_) and C(-) with C(_).
seealso:
  - module: trevok.align.site
  - module: ansible.builtin.fetch
'''

EXAMPLES = r'''
- name: Back up the boxes of this rack PC
  trevok.align.backup:
    path: /etc/trevok/hall.json
    dest: /var/backups/trevok/{{ ansible_date_time.date }}
  register: saved

- name: Bring the copies home
  ansible.builtin.fetch:
    src: "{{ item.value.folder }}/INDEX01.QLX"
    dest: backups/
  loop: "{{ saved.boxes | dict2items }}"
'''

RETURN = r'''
boxes:
  description: Each box of the host, by name.
  returned: always
  type: dict
  contains:
    port:
      description: The box's port.
      type: str
    folder:
      description: The box's folder below dest.
      type: str
    failed:
      description: Whether its backup failed, and why in C(error).
      type: bool
  sample:
    left: {port: /dev/ttyUSB0, folder: /var/backups/trevok/left, failed: false}
'''

import os
import re
import subprocess

from ansible.module_utils.basic import AnsibleModule
from ansible.module_utils.common.text.converters import to_text
from ansible_collections.trevok.align.plugins.module_utils.trevok_cli import (
    box_failure, cli_path, parse_objects, run_site, site_options)


def folder_name(name):
    # A box name is text of the site file: it must not reach outside dest.
    safe = re.sub(r'[^A-Za-z0-9._-]', '_', name)
    return '_' + safe if safe.startswith('.') else safe


def main():
    module = AnsibleModule(
        argument_spec=site_options(
            dest=dict(type='path', required=True),
        ),
        supports_check_mode=True,
    )
    dest = module.params['dest']
    rc, found, stderr = run_site(module, 'check')
    boxes = {}
    failures = []
    folders = {}
    for b in found:
        folder = os.path.join(dest, folder_name(b['box']))
        if folder in folders:
            module.fail_json(msg='boxes %s and %s would share the folder %s' % (
                folders[folder], b['box'], folder))
        folders[folder] = b['box']
        boxes[b['box']] = dict(port=b.get('port'), folder=folder, failed=False)
        if 'model' not in b:
            boxes[b['box']].update(failed=True, error=b.get('error', ''))
            failures.append(box_failure(b))

    runs = {}
    if not module.check_mode:
        try:
            os.makedirs(dest, exist_ok=True)
        except OSError as e:
            module.fail_json(msg='cannot create %s: %s' % (dest, to_text(e)))
        cli = cli_path(module)
        for name, entry in boxes.items():
            if entry['failed']:
                continue
            runs[name] = subprocess.Popen(
                [cli, '--json', '--port', entry['port'], 'backup', entry['folder']],
                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    for name, run in runs.items():
        out, err = run.communicate()
        if run.returncode != 0:
            said = [o.get('error') for o in parse_objects(to_text(out)) if o.get('error')]
            message = said[0] if said else to_text(err).strip()
            boxes[name].update(failed=True, error=message)
            failures.append('box %s: %s' % (name, message))

    result = dict(changed=any(not e['failed'] for e in boxes.values()), boxes=boxes)
    if failures:
        module.fail_json(msg='; '.join(failures), **result)
    if not boxes:
        result['msg'] = 'no box of the site hangs on this host'
    module.exit_json(**result)


if __name__ == '__main__':
    main()
