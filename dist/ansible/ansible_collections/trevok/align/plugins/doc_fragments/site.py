# -*- coding: utf-8 -*-
# The options every module of this collection shares: which site, which boxes, which host,
# which trevok-cli.

from __future__ import absolute_import, division, print_function
__metaclass__ = type


class ModuleDocFragment(object):
    DOCUMENTATION = r'''
options:
  path:
    description: The site file on the managed host (JSON, format 1).
    type: path
    required: true
  boxes:
    description: Only these boxes of the site (by name); each must hang on C(host).
    type: list
    elements: str
  host:
    description:
      - The host name the boxes give in their C(host) member.
      - The collection's action plugin passes C(inventory_hostname) when it is not given.
    type: str
  cli:
    description: The trevok-cli program, by name on the PATH or as a path.
    type: str
    default: trevok-cli
'''
