#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: facts
short_description: What the Trevok boxes of a host answer, as facts
version_added: 1.1.0
description:
  - >-
    Asks each box of the site file that hangs on this host who it is (C(trevok-cli site
    check), the output resolution and model queries only) and sets the fact C(trevok_boxes),
    a dictionary by box name with the port, the model, the output resolution (number, width
    and height) and whether they are what the site says.
  - A box that does not answer is listed with C(answering=false) and trevok-cli's message;
    the task does not fail for it.
author:
  - Trevok Align Tool maintainers
extends_documentation_fragment:
  - trevok.align.site
notes:
  - Supports check mode (it changes nothing either way).
seealso:
  - module: trevok.align.site
'''

EXAMPLES = r'''
- name: What the boxes of this rack PC are
  trevok.align.facts:
    path: /etc/trevok/hall.json

- name: Show them
  ansible.builtin.debug:
    var: trevok_boxes
'''

RETURN = r'''
ansible_facts:
  description: The fact C(trevok_boxes).
  returned: always
  type: dict
  contains:
    trevok_boxes:
      description: By box name.
      type: dict
      sample:
        left:
          port: /dev/ttyUSB0
          answering: true
          model: 100
          output_resolution: 2
          width: 1920
          height: 1080
          as_the_site_says: true
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.trevok.align.plugins.module_utils.trevok_cli import (
    run_site, site_options)


def main():
    module = AnsibleModule(
        argument_spec=site_options(),
        supports_check_mode=True,
    )
    rc, found, stderr = run_site(module, 'check')
    facts = {}
    warnings = []
    for b in found:
        answering = 'model' in b
        fact = dict(port=b.get('port'), answering=answering)
        if answering:
            fact.update(model=b['model'], output_resolution=b['outputResolution'],
                        width=b.get('width'), height=b.get('height'),
                        as_the_site_says=b.get('asTheSiteSays', False))
        if b.get('error'):
            fact['error'] = b['error']
        if not answering:
            warnings.append('box %s: %s' % (b['box'], b.get('error', 'no answer')))
        facts[b['box']] = fact
    module.exit_json(changed=False, ansible_facts=dict(trevok_boxes=facts), warnings=warnings)


if __name__ == '__main__':
    main()
