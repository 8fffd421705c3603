#!/usr/bin/env python3
"""The collection trevok.align run by ansible-playbook itself against three hosts on the local
connection, each with emulated boxes of its own (trevok-box-sim on pseudo-terminals):
check mode (no box hears a frame that changes it; the diff lists the fields), the push
(changed), the same again (no change), the facts and the backup, then a box that stops
answering (its host fails, the others finish). rack3's box is behind a real ser2net, reached
over tcp://.

    playbook_test.py TREVOK_CLI TREVOK_BOX_SIM COLLECTIONS_PATH TREVOK_TEST_SER2NET
Exits 77 (skipped) when ansible-playbook is not installed."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

CLI, SIM, COLLECTIONS, SER2NET = (os.path.abspath(a) for a in sys.argv[1:5])
HERE = os.path.dirname(os.path.abspath(__file__))
FAILURES = []

# Host -> its boxes. The site holds index 3 for each and a loop; the emulated boxes start with
# their defaults, so the first push changes every one of them.
HOSTS = {'rack1': ['left', 'right'], 'rack2': ['centre'], 'rack3': ['balcony']}


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print('FAIL: ' + what, flush=True)


class Box:
    def __init__(self, folder, name, options=()):
        self.link = os.path.join(folder, 'tty-' + name)
        self.log = os.path.join(folder, 'sim-' + name + '.log')
        self.options = list(options)
        self.start()

    def start(self):
        with open(self.log, 'ab') as log:
            self.process = subprocess.Popen([SIM, '--verbose', '--link', self.link] + self.options,
                                            stdout=subprocess.PIPE, stderr=log)
        self.process.stdout.readline()  # its port: it is up
        deadline = time.time() + 10
        while not os.path.exists(self.link) and time.time() < deadline:
            time.sleep(0.05)

    def stop(self):
        self.process.terminate()
        self.process.wait(10)

    def frames(self):
        """Every frame it heard so far (the text after 'frame N: ')."""
        with open(self.log, encoding='utf-8', errors='replace') as f:
            return [line.split(': ', 1)[1].strip() for line in f if line.startswith('frame ')]


def index_values(seed):
    names = ['TLX', 'TLY', 'TRX', 'TRY']
    values = {}
    for output in range(1, 5):
        for i, n in enumerate(names):
            values['%s%d' % (n, output)] = [seed + output, 7 * output, 1900 - seed, 3][i]
    values.update({'WRH': 101, 'WRV': 102, 'WPH': 40 + seed, 'WPV': 60})
    return values


def write_site(folder, ports):
    site = {'format': 1, 'site': 'Three racks', 'boxes': []}
    for seed, (name, host) in enumerate(sorted((b, h) for h, names in HOSTS.items()
                                               for b in names)):
        site['boxes'].append({'name': name, 'host': host, 'port': ports[name], 'model': 100,
                              'outputResolution': 2, 'loop': {'LR': 2, 'LT': 300 + seed},
                              'indices': {'3': index_values(seed)}})
    path = os.path.join(folder, 'site.json')
    with open(path, 'w', encoding='utf-8') as f:
        json.dump(site, f, indent=2)
    return path


def playbook(folder, site, backups):
    path = os.path.join(folder, 'site.yml')
    with open(path, 'w', encoding='utf-8') as f:
        f.write('''---
- name: The site on every rack PC
  hosts: racks
  gather_facts: false
  tasks:
    - name: Every box of this host as the site says
      trevok.align.site:
        path: {site}
        cli: {cli}
- name: What the boxes are, and a copy of each
  hosts: racks
  gather_facts: false
  tags: [tools]
  tasks:
    - name: Facts
      trevok.align.facts:
        path: {site}
        cli: {cli}
    - name: Backup
      trevok.align.backup:
        path: {site}
        dest: {backups}/{{{{ inventory_hostname }}}}
        cli: {cli}
'''.format(site=site, cli=CLI, backups=backups))
    return path


def run_playbook(folder, play, *options):
    env = dict(os.environ, ANSIBLE_COLLECTIONS_PATH=COLLECTIONS, ANSIBLE_STDOUT_CALLBACK='record',
               ANSIBLE_CALLBACK_PLUGINS=os.path.join(HERE, 'callback_plugins'),
               ANSIBLE_LOCAL_TEMP=os.path.join(folder, 'tmp'),
               ANSIBLE_REMOTE_TEMP=os.path.join(folder, 'tmp'), ANSIBLE_NOCOLOR='1',
               ANSIBLE_HOST_KEY_CHECKING='False', ANSIBLE_RETRY_FILES_ENABLED='False',
               PYTHONDONTWRITEBYTECODE='1')
    r = subprocess.run(['ansible-playbook', '-i', os.path.join(folder, 'inventory'), play] +
                       list(options), env=env, capture_output=True, text=True, timeout=600)
    try:
        report = json.loads(r.stdout)
    except ValueError:
        print(r.stdout, r.stderr)
        raise
    return r.returncode, report


def task_results(report, task):
    return report['tasks'].get(task, {})


def writes(frames):
    # A query has 'R' in its seventh byte; writes, hold and profile frames do not.
    return [f for f in frames if len(f) < 7 or f[6] != 'R']


def main():
    if shutil.which('ansible-playbook') is None:
        print('ansible-playbook is not installed (Debian: ansible-core)')
        return 77
    folder = tempfile.mkdtemp(prefix='trevok-ansible-')
    boxes = {}
    server = None
    try:
        for names in HOSTS.values():
            for name in names:
                boxes[name] = Box(folder, name)
        ports = {name: box.link for name, box in boxes.items()}
        # The balcony's box hangs on a device server in raw TCP mode.
        server = subprocess.Popen([SER2NET, 'raw:' + boxes['balcony'].link],
                                  stdout=subprocess.PIPE, text=True)
        ports['balcony'] = server.stdout.readline().strip()
        check(ports['balcony'].startswith('tcp://127.0.0.1:'), 'ser2net serves the balcony: %r'
              % ports['balcony'])
        site = write_site(folder, ports)
        with open(os.path.join(folder, 'inventory'), 'w', encoding='utf-8') as f:
            f.write('[racks]\n' + ''.join(
                '%s ansible_connection=local ansible_python_interpreter=%s\n' % (h, sys.executable)
                for h in HOSTS))
        play = playbook(folder, site, os.path.join(folder, 'backups'))
        task = 'Every box of this host as the site says'

        # Check mode: what a push would change, field by field; no box hears a write.
        rc, report = run_playbook(folder, play, '--check', '--diff', '--skip-tags', 'tools')
        check(rc == 0, 'check mode ran (exit %d)' % rc)
        results = task_results(report, task)
        for host, names in HOSTS.items():
            r = results.get(host, {})
            check(r.get('changed') is True, '%s: check mode says a push would change' % host)
            diffs = r.get('diff', [])
            check(len(diffs) == len(names), '%s: one diff per box: %s' % (host, diffs))
            for d in diffs:
                check('index 3 TLX1: 0\n' in d.get('before', '') and 'loop LT: ' in d.get('after', ''),
                      '%s: the diff lists the fields: %s' % (host, d))
        for name, box in boxes.items():
            frames = box.frames()
            check(frames and not writes(frames),
                  '%s heard only queries in check mode: %s' % (name, writes(frames)[:3]))
        check(report['stats']['rack1'].get('changed') == 1, 'stats: rack1 would change')

        # The push, then the same again.
        rc, report = run_playbook(folder, play, '--diff', '--skip-tags', 'tools')
        check(rc == 0, 'the push ran (exit %d)' % rc)
        results = task_results(report, task)
        for host, names in HOSTS.items():
            r = results.get(host, {})
            check(r.get('changed') is True, '%s: the push changed the boxes' % host)
            check(all(b.get('pushed') for b in r.get('boxes', {}).values()) and
                  sorted(r.get('boxes', {})) == sorted(names), '%s: every box pushed: %s' % (host, r))
        check(all(writes(b.frames()) for b in boxes.values()), 'every box was written')
        heard = {n: len(b.frames()) for n, b in boxes.items()}
        rc, report = run_playbook(folder, play, '--skip-tags', 'tools')
        check(rc == 0, 'the second run ran (exit %d)' % rc)
        for host in HOSTS:
            check(report['stats'][host].get('changed') == 0,
                  '%s: the second run changed nothing: %s' % (host, report['stats'][host]))
        check(all(not writes(b.frames()[heard[n]:]) for n, b in boxes.items()),
              'the second run wrote to no box')

        # Facts and a backup of every box.
        rc, report = run_playbook(folder, play, '--tags', 'tools')
        check(rc == 0, 'facts and backup ran (exit %d)' % rc)
        facts = task_results(report, 'Facts').get('rack1', {}).get('ansible_facts', {})
        left = facts.get('trevok_boxes', {}).get('left', {})
        balcony = task_results(report, 'Facts').get('rack3', {}).get('ansible_facts', {})
        check(balcony.get('trevok_boxes', {}).get('balcony', {}).get('port') == ports['balcony'],
              'rack3 facts: %s' % balcony)
        check(left.get('port') == boxes['left'].link and left.get('model') == 100 and
              (left.get('width'), left.get('height')) == (1920, 1080) and
              sorted(facts.get('trevok_boxes', {})) == ['left', 'right'], 'rack1 facts: %s' % facts)
        for host, names in HOSTS.items():
            for name in names:
                saved = os.path.join(folder, 'backups', host, name)
                check(os.path.exists(os.path.join(saved, 'INDEX10.QLX')) and
                      os.path.exists(os.path.join(saved, 'BOX.TXT')), 'backup of %s' % name)

        # A box that stops answering: its host fails and names it; the others finish.
        boxes['centre'].stop()
        boxes['centre'].options = ['--silent-after', '0']
        boxes['centre'].start()
        rc, report = run_playbook(folder, play, '--skip-tags', 'tools')
        check(rc != 0, 'a failed host fails the run')
        stats = report['stats']
        check(stats['rack2'].get('failures') == 1, 'rack2 failed: %s' % stats['rack2'])
        for host in ('rack1', 'rack3'):
            check(stats[host].get('failures') == 0 and stats[host].get('ok') == 1,
                  '%s finished: %s' % (host, stats[host]))
        message = task_results(report, task).get('rack2', {}).get('msg', '')
        check(message.startswith('box centre: ') and 'did not answer' in message,
              'the failure names the box and keeps the message: %r' % message)
    finally:
        if server is not None:
            server.terminate()
            server.wait(10)
        for box in boxes.values():
            if box.process.poll() is None:
                box.stop()
        shutil.rmtree(folder, ignore_errors=True)
    print('%d failures' % len(FAILURES))
    return 1 if FAILURES else 0


if __name__ == '__main__':
    sys.exit(main())
