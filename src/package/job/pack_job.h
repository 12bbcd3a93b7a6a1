// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "archive/zip_check.h"
#include "job/job_types.h"
#include "job/job_folder.h"
#include "job/source_digest.h"
#include "job/work_dir_lock.h"

// The build as a job's work: a snapshot in, progress out, the result back.
JobResult PackBundle(JobSnapshot snapshot, const std::atomic<bool>& cancel,
                     std::function<void(const JobProgress&)> progress);

// One build of the bundle from a snapshot of the lists. Every intermediate file lives
// in the job's own folder; each source is read twice (digest, then packing) and
// deflated once for all packages; the working folder only ever gains the bundle.
class CPackJob {
public:
    using ProgressSink = std::function<void(const JobProgress&)>;

    // cancel: the flag the job polls between blocks (its own when none is given).
    CPackJob(JobSnapshot snapshot, ProgressSink progress, const std::atomic<bool>* cancel = nullptr);
    ~CPackJob();
    CPackJob(const CPackJob&) = delete;
    CPackJob& operator=(const CPackJob&) = delete;

    // The whole job; returns how it ended, with everything it has to tell.
    JobResult Run();
    // Asks the job to stop; it does so between blocks. Any thread.
    void Cancel() { m_ownCancel = true; }

private:
    // The steps, in the order Run takes them. A step that fails records how the job
    // ended (failed, refused or cancelled) and hands back what stopped it.
    // Checks the lists, takes the working folder's lock, removes dead jobs' folders,
    // makes the job folder, digests the sources.
    Result<void> Stage();
    // Play-policy document kind (1..4) into the job folder; an empty list writes none.
    Result<void> WritePolicyDocument(int kind);
    // The packages of these models, side by side, into the job folder.
    Result<void> BuildPackages(const std::vector<DeviceModel>& models);
    // Describes each package, gathers packages and descriptors into the bundle and puts
    // it in place.
    Result<void> WriteBundle();
    // Removes the job folder and lets the working folder go; what cannot be removed is
    // told as a warning.
    void RemoveFolder();

    // Checks the bundle at tempPath (to become bundlePath); fails when it is not sound
    // or the job was cancelled.
    Result<void> VerifyBundleInPlace(const std::string& tempPath, const std::string& bundlePath);
    // A failure of the job: recorded as its outcome, handed back to stop it.
    Failure Fail(const char* step, const std::string& path, const std::string& message, int errorNumber = 0);
    // The same for a failure of a piece underneath, which knows no step.
    Failure Fail(const char* step, Failure failure);
    // A job that never started (nothing to pack, no folder, the folder is busy): an
    // outcome of its own, told as its reason alone.
    Failure Refuse(const std::string& path, const std::string& message);
    // The job stops at the operator's word: nothing more to tell.
    Failure Cancelled(const char* step);
    // Reads an archive just written back; fails the step when its records disagree.
    Result<void> CheckArchive(const char* step, const std::string& path, const std::vector<ZipCheckEntry>& entries);
    // Times as written: clamped to the reproducible epoch when there is one.
    std::time_t Clamp(std::time_t when) const;
    std::time_t Now() const;
    unsigned long EntryTime(std::time_t when) const;
    // The ten leading bytes of an entry's encryption header in the given model's package.
    std::array<unsigned char, 10> HeaderBytes(const std::string& model, const std::string& name, std::uint32_t crc,
                                              std::uint64_t size);

    // Progress: the job's segments of 0..100, each fed by bytes.
    void BeginSegment(const char* step, int from, int to, std::uint64_t bytes);
    void Advance(std::uint64_t bytes, const std::string& file);
    void Report(bool force);

    JobSnapshot m_snapshot;
    ProgressSink m_progress;
    std::atomic<bool> m_ownCancel{false};
    const std::atomic<bool>& m_cancel;
    CWorkDirLock m_lock;
    CJobFolder m_folder;
    std::vector<SourceDigest> m_videoDigests, m_pictureDigests;
    JobResult m_result;
    // Random header bytes, fetched a few kilobytes at a time: thousands of small files
    // then cost a few system calls, not one per entry and package.
    std::array<unsigned char, 4096> m_random{};
    std::size_t m_randomUsed = 4096;

    std::mutex m_progressMutex;
    JobProgress m_report;
    int m_segmentFrom = 0, m_segmentTo = 0;
    std::uint64_t m_segmentBytes = 0, m_segmentDone = 0;
    std::chrono::steady_clock::time_point m_lastReport{};
};
